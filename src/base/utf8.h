// SPDX-License-Identifier: Apache-2.0
#pragma once
// UTF-8, the one decoder and encoder of the program: a strict well-formedness check, a decoder that
// reads every byte outside a well-formed sequence as U+FFFD, and the encoder of one code point.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace recompose {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// True when every byte belongs to a well-formed sequence: no stray or missing continuation bytes,
// no overlong forms, no encoded surrogates, nothing above U+10FFFF.
bool isWellFormedUtf8(std::string_view text);

// The length of the well-formed sequence at `pos` (with its code point in `codePoint`), or 0.
std::size_t decodeSequence(std::string_view text, std::size_t pos, char32_t& codePoint);

// Reads the code point at `pos` and moves past it; a byte that starts no well-formed sequence
// reads as U+FFFD and is passed alone.
inline char32_t decodeUtf8(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  char32_t codePoint = 0;
  const std::size_t length = decodeSequence(text, pos, codePoint);
  if (length == 0) {
    ++pos;
    return kReplacementCharacter;
  }
  pos += length;
  return codePoint;
}

// Appends the UTF-8 form of `codePoint` (at most U+10FFFF). A surrogate keeps its three-byte form,
// which is not well-formed UTF-8: callers that must not write one rule it out first.
void appendUtf8(std::string& out, char32_t codePoint);

inline bool isContinuationByte(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The number of characters of well-formed text, which is its width in columns: its bytes less its
// continuation bytes (10xxxxxx), counted eight at a time.
inline std::size_t countCharacters(std::string_view text) {
  constexpr std::uint64_t kEveryByte = 0x0101010101010101;
  std::size_t continuations = 0;
  std::size_t i = 0;
  for (; text.size() - i >= 8; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    // Bit 7 set and bit 6 clear; the shift moves each byte's bit 6 into its bit 7.
    const std::uint64_t marks = (word & ~(word << 1)) >> 7 & kEveryByte;
    continuations += static_cast<std::size_t>((marks * kEveryByte) >> 56);
  }
  for (; i < text.size(); ++i)
    continuations += isContinuationByte(text[i]) ? 1 : 0;
  return text.size() - continuations;
}

}  // namespace recompose
