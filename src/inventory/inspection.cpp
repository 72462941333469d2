// SPDX-License-Identifier: Apache-2.0
#include "inventory/inspection.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "inventory/inspection_decoder.h"
#include "json/json_reader.h"

namespace recompose {

namespace {

Error malformed(std::string_view containerID, std::string_view what) {
  return errorIn("inspect " + std::string(containerID), what);
}

// The bytes that a JSON string holds as they are, with no escape and no UTF-8 to check: printable
// ASCII but for the quote and the backslash.
constexpr std::array<bool, 256> kStandsForItself = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c <= 0x7E; ++c)
    table[c] = c != '"' && c != '\\';
  return table;
}();

}  // namespace

namespace inspection_decoder {

// The client's output is nearly always this simple, and reading it directly takes fewer
// instructions than the JSON reader's checks and nodes. Any output it does not take, however
// close, goes whole to the general decoder, so results and error texts never depend on the path
// taken.
std::optional<Inspection> decodePlain(std::string_view output) {
  std::size_t at = 0;
  auto eat = [&](std::string_view token) {
    if (!output.substr(at).starts_with(token)) return false;
    at += token.size();
    return true;
  };
  // A string whose JSON text is its value: no escapes, nothing beyond printable ASCII. Appended
  // to the environment's TextList or the networks' strings.
  auto text = [&](auto& list) {
    if (!eat("\"")) return false;
    std::size_t end = at;
    while (end < output.size() && kStandsForItself[static_cast<unsigned char>(output[end])])
      ++end;
    if (end == output.size() || output[end] != '"') return false;
    using Item = typename std::remove_reference_t<decltype(list)>::value_type;
    list.push_back(Item(output.substr(at, end - at)));
    at = end + 1;
    return true;
  };

  // Escapes are what most often keeps an output from being plain: one quick search for them spares
  // building what would be thrown away.
  if (output.find('\\') != std::string_view::npos) return std::nullopt;
  Inspection inspection;
  if (!eat("[")) return std::nullopt;
  if (!eat("null")) {
    if (!eat("[")) return std::nullopt;
    if (!eat("]")) {
      do {
        if (!text(inspection.Env)) return std::nullopt;
      } while (eat(","));
      if (!eat("]")) return std::nullopt;
    }
  }
  while (eat(","))
    if (!text(inspection.Networks)) return std::nullopt;
  if (!eat("]") || output.find_first_not_of(" \t\n\r", at) != std::string_view::npos)
    return std::nullopt;
  return inspection;
}

namespace {

using json::Node;

// The faults of the shape, where a value stands: the whole output, the environment (the top
// array's first element), one of its entries, a network name (a later element).
constexpr const char* kNotTheLayout = "output is not an array that begins with the environment";
constexpr const char* kNotAnEnvironment = "environment is neither an array nor null";
constexpr const char* kNotAnEntry = "environment entry is not a string";
constexpr const char* kNotANetwork = "network name is not a string";

// Element `index` of the top array into the inspection, or the fault of its shape.
const char* take(const json::Document& element, std::size_t index, Inspection& inspection) {
  const std::vector<Node>& nodes = element.nodes;
  const Node& root = nodes[0];
  if (index > 0) {
    if (root.type != Node::Type::string) return kNotANetwork;
    inspection.Networks.emplace_back(root.text);
    return nullptr;
  }
  if (root.type == Node::Type::null) return nullptr;
  if (root.type != Node::Type::array) return kNotAnEnvironment;
  for (std::uint32_t at = 1; at < root.end; at = nodes[at].end) {
    if (nodes[at].type != Node::Type::string) return kNotAnEntry;
    inspection.Env.push_back(nodes[at].text);
  }
  return nullptr;
}

}  // namespace

Result<Inspection> decodeAny(std::string_view containerID, std::string_view output) {
  // The shape is checked element by element; the first fault is kept, and reported only once the
  // whole output has proved to be JSON, since not being JSON takes precedence.
  const auto notJson = [&] { return malformed(containerID, "output is not valid JSON"); };
  Inspection inspection;
  const char* fault = nullptr;
  // Anything nested in the environment's entries or the network names is wrong whatever it holds,
  // and is only checked: any depth is read as JSON, as the client may print it.
  json::ArrayReader reader(output, {}, 2);
  json::Document element;
  for (std::size_t index = 0;; ++index) {
    const json::ArrayReader::Next next = reader.next(element);
    if (next == json::ArrayReader::Next::element) {
      if (!fault) fault = take(element, index, inspection);
      continue;
    }
    if (next == json::ArrayReader::Next::end) {
      if (index == 0 && !fault) fault = kNotTheLayout;
      break;
    }
    if (reader.refusal() != json::Refusal::not_array) return notJson();
    // Another JSON value than an array, or no JSON at all.
    json::Refusal refusal = json::Refusal::not_json;
    if (!json::readValue(output, element, refusal, 0)) return notJson();
    fault = kNotTheLayout;
    break;
  }
  if (fault) return malformed(containerID, fault);
  return inspection;
}

}  // namespace inspection_decoder

Result<Inspection> decodeInspection(std::string_view containerID, std::string_view output) {
  // No entry is longer than its JSON text, so that the environment's entries, which share one
  // TextList, always fit when the output does.
  if (output.size() > TextList::kMaxBytes) return malformed(containerID, "output is over 4 GiB");
  std::optional<Inspection> plain = inspection_decoder::decodePlain(output);
  Result<Inspection> decoded =
      plain ? std::move(*plain) : inspection_decoder::decodeAny(containerID, output);
  // The records live until the program ends: their lists keep no room to grow into.
  if (decoded.ok()) {
    decoded.value().Env.shrink_to_fit();
    decoded.value().Networks.shrink_to_fit();
  }
  return decoded;
}

}  // namespace recompose
