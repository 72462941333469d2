#pragma once
// The two character classes of the natural key order, from the Unicode Character Database.

namespace recompose {

// A code point of general category L (Lu, Ll, Lt, Lm, Lo).
bool isLetter(char32_t codePoint);

// "0" to "9", and above U+00FF any code point of general category Nd.
bool isDecimalDigit(char32_t codePoint);

}  // namespace recompose
