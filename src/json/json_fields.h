// SPDX-License-Identifier: Apache-2.0
#pragma once
// Reading records out of parsed JSON: typed fields by key, a null or absent key read as empty, and
// the first value of a wrong type kept as the one fault, with its path. The fields are read from a
// Document of the reader (json_reader.h); what the records are is the decoders' business.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "json/json_reader.h"

namespace recompose::json {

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
  // Whether there is an object to read: false for one made of a value that is absent, null or not
  // an object, or once a fault is recorded.
  bool exists() const { return object_ != kNone && !faulted(); }
  // Whether the object has `key`, null or not.
  bool has(std::string_view key) const { return lookup(key) != nullptr; }
  // The value at `key`, or null when it is absent, null, or nothing is read any more: for a
  // decoder that reads a value of more than one type.
  const Node* value(std::string_view key) const { return find(key); }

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
  void textMap(std::string_view key, std::map<std::string, std::string, std::less<>>& out) const;
  // The keys of an object whose values do not matter, such as ExposedPorts' {"80/tcp": {}}.
  void keys(std::string_view key, std::vector<std::string>& out) const;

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

  // Calls each(name) for every member of this object, by key, in bytes (as the engine writes its
  // maps), whatever their order in the text.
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
  // Records the fault of reading `key` where the object was built without it.
  [[gnu::cold]] void checkKept(std::string_view key) const;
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

// Decodes the whole output of one batch inspection, `command` (for errors: "docker inspect"),
// that prints a JSON array of objects, one `noun` each ("container"), into records by
// decodeOne(Fields, Record&). Element `first` of the numbering is the first of this output.
// `keep` names the members of an element that decodeOne reads (empty: it may read any); the
// others are checked as JSON but never built, and reading one of them is a fault. Errors:
// "COMMAND: output is not JSON" (or another refusal of the reader's), "COMMAND: NOUN 3 is not an
// object", "COMMAND: NOUN 3: PATH is not a string".
template <typename Record, typename DecodeOne>
Result<std::vector<Record>> decodeArray(std::string_view command, std::string_view noun,
                                        std::string_view output, std::size_t first,
                                        DecodeOne decodeOne, std::span<const Member> keep = {});

// Reads the one JSON value that the whole output of `command` holds ("docker info") into
// `document`, its root first. Error: "COMMAND: output is not JSON" (or another refusal).
Status readOutput(std::string_view command, std::string_view output, Document& document);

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
  ArrayReader reader(output, keep);
  for (std::size_t i = 0;; ++i) {
    const ArrayReader::Next next = reader.next(element);
    if (next == ArrayReader::Next::refused) return errorIn(command, refusalText(reader.refusal()));
    if (next == ArrayReader::Next::end) {
      if (shapeError) return *shapeError;
      return records;
    }
    decode(i);
  }
}

}  // namespace recompose::json
