// SPDX-License-Identifier: Apache-2.0
#pragma once
// The program's JSON reader. It checks a whole text as JSON (RFC 8259, as strictly as the common
// libraries: no comments, no trailing commas, well-formed UTF-8, paired surrogates, no raw control
// characters) and builds only the members that are read, as a flat list of nodes (Document) reused
// from element to element, whose strings view the text. Its values and its verdict are those of
// nlohmann-json, the tests' oracle: whole numbers without a sign are unsigned, with one signed,
// other numbers (fractions, exponents, whole numbers beyond 64 bits) floating point, a number
// beyond a double's range is refused, a leading UTF-8 byte order mark is passed over, and of keys
// given twice the last one stands. One difference: a value that is built and nests deeper than
// kMaxDepth is refused, since the reader goes down the levels it builds by calling itself; what it
// only checks may nest as deep as the text goes.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace recompose::json {

// Far deeper than anything a client prints (a container's inspection nests 6 levels), shallow
// enough for the reader's calls to fit any thread's stack.
inline constexpr std::size_t kMaxDepth = 512;

// Why a text was refused, as the one line that follows the command's name.
enum class Refusal : std::uint8_t {
  not_json,   // "output is not JSON"
  not_array,  // "output is not a JSON array": it begins as another JSON value
  too_deep,   // "output nests deeper than 512 levels"
};
std::string_view refusalText(Refusal refusal);

// One member of an object that a decoder reads, and the members of its value that are read in
// turn; none listed: all of it.
struct Member {
  std::string_view key;
  std::span<const Member> inner = {};
};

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
  // order written is the order the members are given in.
  bool flag = false;
  // A member whose key a later member of the same object has again: the last one stands and this
  // one is not there.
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

// One parsed value: its nodes, the root first, and the strings that had to be unescaped, which
// the nodes view; the others view the text read.
struct Document {
  std::vector<Node> nodes;
  std::deque<std::string> unescaped;
  // The objects built with a list of members, each with its list: a decoder that reads a member
  // left out of it is told so (Fields), instead of finding it absent.
  std::vector<std::pair<std::uint32_t, std::span<const Member>>> limited;

  void clear() {
    nodes.clear();
    unescaped.clear();
    limited.clear();
  }
  // The members of the object at `object` by key, in bytes, the shadowed ones left out.
  std::vector<std::uint32_t> sortedMembers(std::uint32_t object) const;
  // The list of members that the object at `object` was built with; empty: all of them.
  std::span<const Member> membersKept(std::uint32_t object) const;
};

// Reads the JSON array that a whole text holds, one element at a time.
class ArrayReader {
 public:
  // `keep`: the members of each element to build; empty: all of them. An array or object at
  // `buildDepth` or deeper (an element's own members are at 2) is built as an empty one, what it
  // holds only checked: for a decoder to which anything so deep is wrong whatever it holds.
  ArrayReader(std::string_view text, std::span<const Member> keep,
              std::size_t buildDepth = static_cast<std::size_t>(-1))
      : at_(text.data()), end_(text.data() + text.size()), keep_(keep), buildDepth_(buildDepth) {}

  enum class Next {
    element,  // the next element is read into `element`, which views the text
    end,      // the array has closed, and only blanks follow it
    refused,  // the text is no JSON array (refusal() says why): nothing read stands
  };
  Next next(Document& element);
  Refusal refusal() const { return refusal_; }
  // The text of the element last read.
  std::string_view elementText() const { return element_; }

 private:
  friend bool readValue(std::string_view text, Document& document, Refusal& refusal,
                        std::size_t buildDepth);

  // Each reads the value at the reader's place; with `build`, into a node appended to the
  // document, without, only checking it.
  bool value(bool build, std::span<const Member> keep, std::size_t depth);
  bool object(std::span<const Member> keep, std::size_t depth);
  bool array(std::size_t depth);
  bool skip();
  bool string(std::string_view* out);
  bool escape(std::string* out);
  bool number(Node* out);
  void closeObject(std::uint32_t at);
  bool literal(std::string_view word);
  void skipBlanks();
  void skipByteOrderMark();
  Next refuse(Refusal refusal) {
    refusal_ = refusal;
    return Next::refused;
  }

  const char* at_;
  const char* end_;
  std::span<const Member> keep_;
  std::size_t buildDepth_;
  bool started_ = false;
  bool tooDeep_ = false;
  Refusal refusal_ = Refusal::not_json;
  std::string_view element_;
  Document* document_ = nullptr;
  std::vector<std::uint32_t> members_;  // scratch for closeObject
  std::string open_;                    // scratch for skip
};

// Reads the one JSON value that a whole text holds into `document`, all of it built (or, as in
// ArrayReader, down to `buildDepth`, the value itself at 0); false, with the reason in `refusal`
// (not_json or too_deep), when the text is none.
bool readValue(std::string_view text, Document& document, Refusal& refusal,
               std::size_t buildDepth = static_cast<std::size_t>(-1));

}  // namespace recompose::json
