// SPDX-License-Identifier: Apache-2.0
#pragma once
// The two character classes of the natural key order, from the Unicode Character Database.

namespace recompose {

bool isLetterBeyondAscii(char32_t codePoint);
bool isDecimalDigitBeyondLatin1(char32_t codePoint);

// A code point of general category L (Lu, Ll, Lt, Lm, Lo).
inline bool isLetter(char32_t codePoint) {
  if (codePoint < 0x80) {
    return (codePoint >= 'A' && codePoint <= 'Z') || (codePoint >= 'a' && codePoint <= 'z');
  }
  return isLetterBeyondAscii(codePoint);
}

// "0" to "9", and above U+00FF any code point of general category Nd.
inline bool isDecimalDigit(char32_t codePoint) {
  if (codePoint <= 0xFF) return codePoint >= '0' && codePoint <= '9';
  return isDecimalDigitBeyondLatin1(codePoint);
}

}  // namespace recompose
