// SPDX-License-Identifier: Apache-2.0
#include "inventory/json_array.h"

#include <cstddef>
#include <cstring>

namespace recompose {

namespace {

Error notJson() {
  return Error{"output is not JSON"};
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && isBlank(text[at]))
    ++at;
  return at;
}

// The position just past the string whose opening quote is at `at`, or npos when it never closes.
// Escapes are only stepped over: the element's parse checks them.
std::size_t skipString(std::string_view text, std::size_t at) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  ++at;
  while (at < size) {
    // Long runs of plain bytes are the rule: find the next quote, then see whether a backslash
    // came before it.
    const void* quote = std::memchr(data + at, '"', size - at);
    if (!quote) return std::string_view::npos;
    const std::size_t end = static_cast<const char*>(quote) - data;
    const void* backslash = std::memchr(data + at, '\\', end - at);
    if (!backslash) return end + 1;
    at = static_cast<const char*>(backslash) - data + 2;  // the escape's backslash and its letter
  }
  return std::string_view::npos;
}

// The end of the element that begins at `at`: the position of the comma or bracket that closes
// it, or npos when the text ends first.
std::size_t skipElement(std::string_view text, std::size_t at) {
  std::size_t depth = 0;
  while (at < text.size()) {
    switch (text[at]) {
      case '"':
        at = skipString(text, at);
        if (at == std::string_view::npos) return at;
        continue;
      case '[':
      case '{':
        ++depth;
        break;
      case ']':
      case '}':
        if (depth == 0) return at;
        --depth;
        break;
      case ',':
        if (depth == 0) return at;
        break;
      default:
        break;
    }
    ++at;
  }
  return std::string_view::npos;
}

}  // namespace

Result<std::vector<std::string_view>> splitJsonArray(std::string_view text) {
  // No JSON text holds a raw NUL byte, and the parser would take one for the end of its input.
  if (text.find('\0') != std::string_view::npos) return notJson();
  std::size_t at = skipBlanks(text, 0);
  if (at == text.size()) return notJson();
  if (text[at] != '[') {
    if (std::string_view("{\"-0123456789tfn").find(text[at]) != std::string_view::npos)
      return Error{"output is not a JSON array"};
    return notJson();
  }
  std::vector<std::string_view> elements;
  at = skipBlanks(text, at + 1);
  if (at < text.size() && text[at] == ']') {
    ++at;
  } else {
    while (true) {
      const std::size_t start = at;
      const std::size_t end = skipElement(text, at);
      if (end == std::string_view::npos) return notJson();
      std::size_t last = end;
      while (last > start && isBlank(text[last - 1]))
        --last;
      if (last == start) return notJson();
      elements.push_back(text.substr(start, last - start));
      at = end + 1;
      if (text[end] == ']') break;
      if (text[end] != ',') return notJson();
      at = skipBlanks(text, at);
    }
  }
  if (skipBlanks(text, at) != text.size()) return notJson();
  return elements;
}

}  // namespace recompose
