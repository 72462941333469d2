// SPDX-License-Identifier: Apache-2.0
#pragma once
// Reading the records of the full inspections out of parsed JSON: typed fields by key, a null or
// absent key read as empty, and the first value of a wrong type kept as the one fault, with its
// path. For the inventory's decoders only: it brings in the JSON library, which only this
// library links. The fields are read from a Document, the quick reader's or one made of the
// library's, which answer alike.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "inventory/details.h"
#include "inventory/json_array.h"
#include "inventory/json_reader.h"

namespace recompose::json_fields {

using Json = nlohmann::json;

// The first wrong value met in one element: its path and what is wrong with it,
// "HostConfig.Ulimits[1].Soft is not a number".
struct Fault {
  std::string text;
  bool found() const { return !text.empty(); }
};

// One JSON object and its place in the element, for its fields to be read into a record. Reading
// a field that is absent or null leaves the target as it was (empty, its default, or no value);
// reading one of the wrong type records a fault, and once a fault is recorded every read leaves
// its target alone. A Fields made for a value that is absent, null or not an object reads
// nothing. A Fields refers to its parent for the path of a fault, so it lives inside the parent's
// lifetime: each is held in a variable of its own, never made of a temporary one.
class Fields {
 public:
  // The element itself, its root, which the caller has checked to be an object.
  Fields(const Document& element, Fault& fault) : document_(&element), object_(0), fault_(&fault) {}

  bool faulted() const { return fault_->found(); }
  // Whether the object has `key`, null or not.
  bool has(std::string_view key) const { return lookup(key) != nullptr; }

  Fields object(std::string_view key) const;
  void text(std::string_view key, std::string& out) const;
  void integer(std::string_view key, std::int64_t& out) const;
  void integer(std::string_view key, std::optional<std::int64_t>& out) const;
  // Any JSON number, such as a ratio.
  void number(std::string_view key, double& out) const;
  void boolean(std::string_view key, bool& out) const;
  void boolean(std::string_view key, std::optional<bool>& out) const;
  void texts(std::string_view key, std::vector<std::string>& out) const;
  void texts(std::string_view key, std::optional<std::vector<std::string>>& out) const;
  // An array of arrays of texts.
  void textLists(std::string_view key, std::vector<std::vector<std::string>>& out) const;
  void textMap(std::string_view key, TextMap& out) const;
  // The keys of an object whose values do not matter, such as ExposedPorts' {"80/tcp": {}}.
  void keys(std::string_view key, std::vector<std::string>& out) const;
  // A command's words: an array of texts, or, as podman 4 gives an entrypoint, one text of the
  // words joined by blanks, which reads back as the list it was unless a word held a blank. An
  // empty text is no command.
  void words(std::string_view key, std::optional<std::vector<std::string>>& out) const;
  // A signal by name, or by number as podman gives it, then written in decimal.
  void signal(std::string_view key, std::string& out) const;
  void healthcheck(std::string_view key, std::optional<HealthConfig>& out) const;

  // Calls each(Fields) for every element of an array of objects.
  template <typename Each>
  void objects(std::string_view key, Each each) const {
    const Node* array = arrayAt(key);
    if (!array) return;
    const std::vector<Node>& nodes = document_->nodes;
    std::size_t i = 0;
    for (auto at = static_cast<std::uint32_t>(array - nodes.data()) + 1;
         at < array->end && !faulted(); at = nodes[at].end, ++i) {
      if (nodes[at].type != Node::Type::object) {
        Fields(document_, kNone, this, key, i, fault_).fail({}, "is not an object");
        return;
      }
      each(Fields(document_, at, this, key, i, fault_));
    }
  }

  // Calls each(name) for every member of this object, in the library's order: by key, in bytes.
  template <typename Each>
  void eachKey(Each each) const {
    if (object_ == kNone) return;
    const std::vector<Node>& nodes = document_->nodes;
    if (nodes[object_].flag) {
      for (std::uint32_t at = object_ + 1; at < nodes[object_].end && !faulted();
           at = nodes[at].end)
        each(nodes[at].key);
      return;
    }
    for (const std::uint32_t at : document_->sortedMembers(object_)) {
      if (faulted()) return;
      each(nodes[at].key);
    }
  }

  // Records a fault at `key` of this object (the object itself when `key` is empty).
  void fail(std::string_view key, const char* what) const;

 private:
  static constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);
  static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);

  Fields(const Document* document, std::uint32_t object, const Fields* parent, std::string_view key,
         std::size_t index, Fault* fault)
      : document_(document),
        object_(object),
        parent_(parent),
        key_(key),
        index_(index),
        fault_(fault) {}

  // The member `key`, null or not, or null when there is none.
  const Node* lookup(std::string_view key) const;
  // The value at `key`, or null when it is absent, null, or nothing is read any more.
  const Node* find(std::string_view key) const;
  const Node* arrayAt(std::string_view key) const;
  const Node* objectAt(std::string_view key) const;
  void appendPath(std::string& path) const;

  const Document* document_ = nullptr;
  std::uint32_t object_ = kNone;
  // Where the last lookup stopped: the decoders mostly read the members in the order written,
  // so that the next one is found at once.
  mutable std::uint32_t cursor_ = kNone;
  const Fields* parent_ = nullptr;
  std::string_view key_;
  std::size_t index_ = kNoIndex;
  Fault* fault_;
};

// One mount as it was asked for: an entry of HostConfig.Mounts or of a service's
// ContainerSpec.Mounts, which the engine keeps in the same layout.
void decodeMountRequest(const Fields& item, MountRequest& mount);

// The one JSON value that a whole output holds; the error is "output is not JSON".
Result<Json> parseValue(std::string_view output);

// Decodes the whole output of one batch inspection, `command` (for errors: "docker inspect"),
// that prints a JSON array of objects, one `noun` each ("container"), into records by
// decodeOne(Fields, Record&). Element `first` of the numbering is the first of this output.
// `keep` names the members of an element that decodeOne reads (empty: it may read any); the
// others are checked as JSON but never built. Errors: "COMMAND: output is not JSON",
// "COMMAND: NOUN 3 is not an object", "COMMAND: NOUN 3: PATH is not a string".
template <typename Record, typename DecodeOne>
Result<std::vector<Record>> decodeArray(std::string_view command, std::string_view noun,
                                        std::string_view output, std::size_t first,
                                        DecodeOne decodeOne, std::span<const Member> keep = {});

// Parses one element's text; false when it is not JSON.
bool parseElement(std::string_view text, Json& element);
Error elementError(std::string_view command, std::string_view noun, std::size_t number,
                   std::string_view reason, bool inside);

template <typename Record, typename DecodeOne>
Result<std::vector<Record>> decodeArray(std::string_view command, std::string_view noun,
                                        std::string_view output, std::size_t first,
                                        DecodeOne decodeOne, std::span<const Member> keep) {
  std::vector<Record> records;
  // Every element's syntax is checked before any shape: output that is not JSON is reported as
  // such wherever the first wrongly typed value stands.
  std::optional<Error> shapeError;
  Document element;
  const auto decode = [&](std::size_t i) {
    if (shapeError) return;
    const std::size_t number = first + i;
    if (element.nodes.empty() || element.nodes[0].type != Node::Type::object) {
      shapeError = elementError(command, noun, number, "is not an object", false);
      return;
    }
    Fault fault;
    Record record;
    decodeOne(Fields(element, fault), record);
    if (fault.found()) {
      shapeError = elementError(command, noun, number, fault.text, true);
      return;
    }
    records.push_back(std::move(record));
  };
  // The quick reader takes the common output whole. Whatever it declines is read again from the
  // start by the library, element by element, whose verdict stands.
  ArrayReader reader(output, keep);
  for (std::size_t i = 0;; ++i) {
    const ArrayReader::Next next = reader.next(element);
    if (next == ArrayReader::Next::declined) break;
    if (next == ArrayReader::Next::end) {
      if (shapeError) return *shapeError;
      return records;
    }
    decode(i);
  }
  records.clear();
  shapeError.reset();

  Result<std::vector<std::string_view>> texts = splitJsonArray(output);
  if (!texts.ok()) return errorIn(command, texts.error().message);
  records.reserve(texts.value().size());
  Json parsed;
  for (std::size_t i = 0; i < texts.value().size(); ++i) {
    if (!parseElement(texts.value()[i], parsed)) return errorIn(command, "output is not JSON");
    element.clear();
    element.assign(parsed);
    decode(i);
  }
  if (shapeError) return *shapeError;
  return records;
}

}  // namespace recompose::json_fields
