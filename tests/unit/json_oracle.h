// SPDX-License-Identifier: Apache-2.0
#pragma once
// The JSON reader held to nlohmann-json, for the reader's unit tests and its fuzz target: both are
// given the same bytes, and must give the same verdict and the same values. The library is a test
// dependency only; the program reads JSON with its own reader alone.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_reader.h"

namespace recompose::json_oracle {

using Json = nlohmann::json;
using json::ArrayReader;
using json::Document;
using json::Member;
using json::Node;
using json::Refusal;

// The library's document of the node at `at` and what it holds. An object's members come in the
// order that the decoders see (Document::sortedMembers), which must be the library's: a member
// out of that order, or a key twice, is no document the library makes.
inline Json toJson(const Document& document, std::uint32_t at = 0) {
  const Node& node = document.nodes[at];
  switch (node.type) {
    case Node::Type::null:
      return nullptr;
    case Node::Type::boolean:
      return node.flag;
    case Node::Type::integer:
      return node.number.integer;
    case Node::Type::unsigned_integer:
      return node.number.unsigned_integer;
    case Node::Type::floating:
      return node.number.floating;
    case Node::Type::string:
      return std::string(node.text);
    case Node::Type::array: {
      Json array = Json::array();
      for (std::uint32_t item = at + 1; item < node.end; item = document.nodes[item].end)
        array.push_back(toJson(document, item));
      return array;
    }
    case Node::Type::object:
      break;
  }
  Json object = Json::object();
  std::optional<std::string_view> previous;
  for (const std::uint32_t member : document.sortedMembers(at)) {
    const std::string_view key = document.nodes[member].key;
    if (previous && !(*previous < key)) return std::string("member out of order: ").append(key);
    object[std::string(key)] = toJson(document, member);
    previous = key;
  }
  return object;
}

// What the reader makes of a text read as one array: its elements, or why it refused the text.
struct ArrayRead {
  std::vector<Json> elements;
  std::optional<Refusal> refusal;
};

inline ArrayRead readArray(std::string_view text, std::span<const Member> keep = {}) {
  ArrayRead read;
  ArrayReader reader(text, keep);
  Document element;
  while (true) {
    const ArrayReader::Next next = reader.next(element);
    if (next == ArrayReader::Next::refused) {
      read.refusal = reader.refusal();
      return read;
    }
    if (next == ArrayReader::Next::end) return read;
    read.elements.push_back(toJson(element));
  }
}

// The library's document of the whole text, or none when it refuses it. The library would take a
// NUL byte for the end of some inputs; no JSON text holds one.
inline std::optional<Json> libraryParse(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  Json parsed = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

// How deep the library's document nests: 1 for a scalar, one more for each array or object.
inline std::size_t depthOf(const Json& value) {
  std::size_t inner = 0;
  if (value.is_structured()) {
    for (const Json& item : value)
      inner = std::max(inner, depthOf(item));
  }
  return inner + (value.is_structured() ? 1 : 0);
}

// Where the reader and the library disagree on `text`, or null when they agree: the same verdict,
// as an array and as one value, and the same values. The reader alone refuses what nests deeper
// than its bound.
inline const char* disagreement(std::string_view text) {
  const std::optional<Json> parsed = libraryParse(text);
  const bool deep = parsed && depthOf(*parsed) > json::kMaxDepth;

  Document document;
  Refusal refusal = Refusal::not_json;
  const bool read = json::readValue(text, document, refusal);
  if (deep) {
    if (read || refusal != Refusal::too_deep) return "a value nested too deep is refused as such";
  } else if (read != parsed.has_value()) {
    return read ? "the reader accepts what the library refuses"
                : "the reader refuses what the library accepts";
  } else if (read && toJson(document) != *parsed) {
    return "the reader's value is not the library's";
  }

  const ArrayRead array = readArray(text);
  if (deep) {
    if (!array.refusal) return "an array nested too deep is refused";
  } else if (parsed && parsed->is_array()) {
    if (array.refusal) return "the reader refuses an array that the library accepts";
    if (Json(array.elements) != *parsed) return "the reader's elements are not the library's";
  } else if (!array.refusal) {
    return "the reader reads an array that the library does not";
  } else if (parsed && *array.refusal != Refusal::not_array) {
    return "another JSON value is refused as not an array";
  }
  return nullptr;
}

}  // namespace recompose::json_oracle
