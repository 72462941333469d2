// SPDX-License-Identifier: Apache-2.0
#pragma once
// A quick reader of the full inspections' JSON arrays. The JSON library's own parser reads some
// 60 instructions a byte and builds every member of every element, most of which no decoder
// reads (a container's State, GraphDriver, NetworkSettings beside its Networks, ...). This one
// checks the whole text as JSON, as strictly as the library, but builds only the members that
// are read, as a flat list of nodes (Document) reused from element to element, whose strings view
// the text. It takes the common output and declines the rest: text that is not JSON, and the few
// valid forms that it leaves to the library (numbers with a fraction or exponent or beyond 64
// bits, \u0000, nesting deeper than a decoder needs). What it accepts the library accepts too,
// into the same values for the members kept, its duplicate keys and key order read as the
// library's; what it declines, the caller reads with the library, whose verdict stands and whose
// document is made into the same nodes.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace recompose::json_fields {

// One value of a parsed element. A document is a flat list of them, each value followed by its
// members, so that one list is reused from element to element instead of a tree of allocations.
struct Node {
  enum class Type : std::uint8_t {
    null,
    boolean,
    integer,
    unsigned_integer,
    floating,
    string,
    array,
    object
  };
  Type type = Type::null;
  // A boolean's value; for an object, whether its keys are in byte order, each once, so that the
  // order written is the order the library gives.
  bool flag = false;
  // A member whose key a later member of the same object has again: as in the library, the last
  // one stands and this one is not there.
  bool shadowed = false;
  std::uint32_t end = 0;  // the index past this value and everything in it
  std::string_view key;   // a member's key
  std::string_view text;  // a string's bytes
  union {
    std::int64_t integer;
    std::uint64_t unsigned_integer;
    double floating;
  } number = {0};

  bool isNumber() const {
    return type == Type::integer || type == Type::unsigned_integer || type == Type::floating;
  }
};

// One parsed element: its nodes, the root first, and the strings that had to be unescaped, which
// the nodes view; the others view the text read, or the library's document it was made from.
struct Document {
  std::vector<Node> nodes;
  std::deque<std::string> unescaped;

  void clear() {
    nodes.clear();
    unescaped.clear();
  }
  // The library's document `value` as nodes that view its strings: it outlives them.
  void assign(const nlohmann::json& value);
  // The members of the object at `object` in the library's order, the shadowed ones left out.
  std::vector<std::uint32_t> sortedMembers(std::uint32_t object) const;
};

// One member of an object that a decoder reads, and the members of its value that are read in
// turn; none listed: all of it.
struct Member {
  std::string_view key;
  std::span<const Member> inner = {};
};

class ArrayReader {
 public:
  // `keep`: the members of each element to build; empty: all of them.
  ArrayReader(std::string_view text, std::span<const Member> keep)
      : at_(text.data()), end_(text.data() + text.size()), keep_(keep) {}

  enum class Next {
    element,   // the next element is read into `element`, which views the text
    end,       // the array has closed, and only blanks follow it
    declined,  // the text is not JSON, or a form left to the library: nothing read stands
  };
  Next next(Document& element);

 private:
  // Each reads the value at the reader's place; with `build`, into a node appended to the
  // document, without, only checking it.
  bool value(bool build, std::span<const Member> keep, std::size_t depth);
  bool object(bool build, std::span<const Member> keep, std::size_t depth);
  bool array(bool build, std::size_t depth);
  bool string(std::string_view* out);
  bool escape(std::string* out);
  bool number(Node* out);
  void closeObject(std::uint32_t at);
  bool literal(std::string_view word);
  void skipBlanks();

  const char* at_;
  const char* end_;
  std::span<const Member> keep_;
  bool started_ = false;
  Document* document_ = nullptr;
  std::vector<std::uint32_t> members_;  // scratch for closeObject
};

}  // namespace recompose::json_fields
