#include "compose/key_order.h"

#include <cstddef>
#include <cstdint>

#include "compose/unicode_class.h"
#include "compose/utf8.h"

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
    const char32_t c = decodeUtf8(text, pos);
    if (!isDecimalDigit(c)) break;
    value = value * 10 + (static_cast<std::uint64_t>(c) - '0');
    ++length;
  }
  return {static_cast<std::int64_t>(value), length};
}

}  // namespace

bool naturalKeyLess(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  // Whether the digit run just before the current position, common to both keys, holds a digit
  // other than "0".
  bool runHasNonZero = false;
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
    // A zero against another digit after a significant prefix: the run continues a number that
    // is already under way, so its length counts.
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
