// SPDX-License-Identifier: Apache-2.0
#include "yaml/unicode_class.h"

#include <algorithm>
#include <iterator>

namespace recompose {
namespace {

struct CodeRange {
  char32_t first;
  char32_t last;
};

#include "yaml/unicode_tables.inc"

template <std::size_t N>
bool inRanges(const CodeRange (&ranges)[N], char32_t codePoint) {
  const auto* it = std::upper_bound(std::begin(ranges), std::end(ranges), codePoint,
                                    [](char32_t c, const CodeRange& r) { return c < r.first; });
  return it != std::begin(ranges) && codePoint <= std::prev(it)->last;
}

}  // namespace

bool isLetterBeyondAscii(char32_t codePoint) {
  return inRanges(kLetterRanges, codePoint);
}

bool isDecimalDigitBeyondLatin1(char32_t codePoint) {
  return inRanges(kDecimalDigitRanges, codePoint);
}

}  // namespace recompose
