// SPDX-License-Identifier: Apache-2.0
#include "yaml/key_order.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/utf8.h"
#include "yaml/unicode_class.h"

namespace recompose {
namespace {

struct DigitRun {
  std::int64_t value;
  std::size_t length;
};

// The run of decimal digits that begins at `pos`, valued from `start`. Long runs wrap around as
// signed 64-bit integers do; the arithmetic is done unsigned, where wrapping is defined.
DigitRun digitRun(std::string_view text, std::size_t pos, std::uint64_t start) {
  std::uint64_t value = start;
  std::size_t length = 0;
  while (pos < text.size()) {
    char32_t c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
      if (c < '0' || c > '9') break;
      ++pos;
    } else {
      c = decodeUtf8(text, pos);
      if (!isDecimalDigit(c)) break;
    }
    value = value * 10 + (static_cast<std::uint64_t>(c) - '0');
    ++length;
  }
  return {static_cast<std::int64_t>(value), length};
}

// Where the comparison may start, past the common beginning of both keys, and whether the digit
// run just before it holds a digit other than "0". Bytes before an ASCII byte decode the same in
// both keys, so the common beginning can be skipped bytewise up to its last ASCII byte.
struct Start {
  std::size_t pos;
  bool runHasNonZero;
};

Start commonStart(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t pos = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time; the lowest differing bit of the two words is in the first
    // differing byte.
    for (; pos + 8 <= common; pos += 8) {
      std::uint64_t x = 0;
      std::uint64_t y = 0;
      std::memcpy(&x, a.data() + pos, 8);
      std::memcpy(&y, b.data() + pos, 8);
      if (x != y) {
        pos += static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;
        break;
      }
    }
  }
  while (pos < common && a[pos] == b[pos])
    ++pos;
  while (pos > 0 && static_cast<unsigned char>(a[pos - 1]) >= 0x80)
    --pos;
  for (std::size_t i = pos; i > 0; --i) {
    const char c = a[i - 1];
    if (c >= '1' && c <= '9') return {pos, true};
    if (c == '0') continue;
    // A run that reaches back into non-ASCII text may hold other digits: read it all.
    if (static_cast<unsigned char>(c) >= 0x80) return {0, false};
    break;
  }
  return {pos, false};
}

}  // namespace

bool naturalKeyLess(std::string_view a, std::string_view b) {
  const Start common = commonStart(a, b);
  std::size_t i = common.pos;
  std::size_t j = common.pos;
  // Whether the digit run just before the current position, common to both keys, holds a digit
  // other than "0".
  bool runHasNonZero = common.runHasNonZero;
  while (i < a.size() && j < b.size()) {
    const std::size_t runA = i;
    const std::size_t runB = j;
    const char32_t x = decodeUtf8(a, i);
    const char32_t y = decodeUtf8(b, j);
    if (x == y) {
      runHasNonZero = isDecimalDigit(x) && (runHasNonZero || x != '0');
      continue;
    }
    const bool letterX = isLetter(x);
    const bool letterY = isLetter(y);
    if (letterX && letterY) return x < y;
    if (letterX != letterY) return letterY;
    // A zero against another digit, inside a number that has begun with a significant digit:
    // starting at 1 lets the longer run weigh more, as the longer number does.
    const std::uint64_t start = (x == '0' || y == '0') && runHasNonZero ? 1 : 0;
    const DigitRun left = digitRun(a, runA, start);
    const DigitRun right = digitRun(b, runB, start);
    if (left.value != right.value) return left.value < right.value;
    if (left.length != right.length) return left.length < right.length;
    return x < y;
  }
  return i == a.size() && j < b.size();
}

}  // namespace recompose
