// SPDX-License-Identifier: Apache-2.0
#include "base/utf16.h"

#include <cstddef>

#include "base/utf8.h"

namespace recompose {

namespace {

void appendUtf16(std::u16string& out, char32_t code) {
  if (code < 0x10000) {
    out += static_cast<char16_t>(code);
  } else {
    code -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code >> 10));
    out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
  }
}

}  // namespace

std::optional<std::u16string> toUtf16(std::string_view text) {
  if (!isWellFormedUtf8(text)) return std::nullopt;
  return toUtf16ForDisplay(text);
}

std::u16string toUtf16ForDisplay(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();)
    appendUtf16(out, decodeUtf8(text, pos));
  return out;
}

std::string toUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size()) {
      char32_t low = text[i + 1];
      if (low >= 0xDC00 && low <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    appendUtf8(out, code);
  }
  return out;
}

}  // namespace recompose
