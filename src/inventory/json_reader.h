// SPDX-License-Identifier: Apache-2.0
#pragma once
// A quick reader of the full inspections' JSON arrays. The JSON library's own parser reads some
// 60 instructions a byte and builds every member of every element, most of which no decoder
// reads (a container's State, GraphDriver, NetworkSettings beside its Networks, ...). This one
// checks the whole text as JSON, as strictly as the library, but builds only the members that
// are read. It takes the common output and declines the rest: text that is not JSON, and the few
// valid forms that it leaves to the library (numbers with a fraction or exponent or beyond 64
// bits, \u0000, nesting deeper than a decoder needs). What it accepts the library accepts too,
// into the same document for the members kept; what it declines, the caller reads with the
// library, whose verdict and document stand.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <span>
#include <string_view>

namespace recompose::json_fields {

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
    element,   // the next element is read into `element`
    end,       // the array has closed, and only blanks follow it
    declined,  // the text is not JSON, or a form left to the library: nothing read stands
  };
  Next next(nlohmann::json& element);

 private:
  bool value(nlohmann::json* out, std::span<const Member> keep, std::size_t depth);
  bool object(nlohmann::json* out, std::span<const Member> keep, std::size_t depth);
  bool array(nlohmann::json* out, std::size_t depth);
  bool string(std::string* out);
  bool escape(std::string* out);
  bool number(nlohmann::json* out);
  bool literal(std::string_view word);
  void skipBlanks();

  const char* at_;
  const char* end_;
  std::span<const Member> keep_;
  bool started_ = false;
};

}  // namespace recompose::json_fields
