// SPDX-License-Identifier: Apache-2.0
#include "inventory/listing.h"

#include <array>
#include <cstddef>
#include <utility>

namespace recompose {

std::optional<std::string_view> LineReader::next() {
  if (rest_.empty() || tooLong_) return std::nullopt;
  // Only the longest allowed line and its line feed need looking at.
  std::size_t end = rest_.substr(0, kMaxLineLength + 1).find('\n');
  if (end == std::string_view::npos) {
    if (rest_.size() > kMaxLineLength) {
      tooLong_ = true;
      return std::nullopt;
    }
    return std::exchange(rest_, {});
  }
  std::string_view line = rest_.substr(0, end);
  rest_.remove_prefix(end + 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

Status LineReader::status() const {
  if (tooLong_) return Error{"line reader: token too long"};
  return {};
}

namespace {

// The length of the white-space character that starts at `text[i]`, or 0 if there is none.
// Every multi-byte white-space character begins with a lead byte, which never occurs inside
// another character, so looking at each byte in turn matches what decoding would find.
std::size_t whiteSpaceAt(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
  };
  unsigned first = byte(0);
  if (first > ' ' && first < 0x80) return 0;  // the common case: printable ASCII
  switch (first) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
      return 1;
    case 0xC2:  // U+0085, U+00A0
      return byte(1) == 0x85 || byte(1) == 0xA0 ? 2 : 0;
    case 0xE1:  // U+1680
      return byte(1) == 0x9A && byte(2) == 0x80 ? 3 : 0;
    case 0xE2:
      if (byte(1) == 0x80) {  // U+2000..U+200A, U+2028, U+2029, U+202F
        unsigned c = byte(2);
        return (c >= 0x80 && c <= 0x8A) || c == 0xA8 || c == 0xA9 || c == 0xAF ? 3 : 0;
      }
      return byte(1) == 0x81 && byte(2) == 0x9F ? 3 : 0;  // U+205F
    case 0xE3:                                            // U+3000
      return byte(1) == 0x80 && byte(2) == 0x80 ? 3 : 0;
    default:
      return 0;
  }
}

// Takes the next word off the front of `text`; empty when no word is left.
std::string_view nextWord(std::string_view& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t space = whiteSpaceAt(text, i);
    if (space == 0) break;
    i += space;
  }
  std::size_t start = i;
  std::size_t space = 0;
  while (i < text.size() && (space = whiteSpaceAt(text, i)) == 0)
    ++i;
  std::string_view word = text.substr(start, i - start);
  text.remove_prefix(i < text.size() ? i + space : i);
  return word;
}

}  // namespace

std::vector<std::string_view> splitWords(std::string_view text) {
  std::vector<std::string_view> words;
  for (std::string_view word = nextWord(text); !word.empty(); word = nextWord(text)) {
    words.push_back(word);
  }
  return words;
}

std::optional<Container> parseListingLine(std::string_view line) {
  std::array<std::string_view, 5> fields;
  std::size_t count = 0;
  while (count < fields.size() && !(fields[count] = nextWord(line)).empty())
    ++count;
  if (count < 3) return std::nullopt;

  Container container;
  container.ID = fields[0];
  container.Name = fields[1];
  container.Image = fields[2];
  container.Labels.emplace(compose_label::kProject, fields[3]);
  container.Labels.emplace(stack_label::kNamespace, fields[4]);
  return container;
}

}  // namespace recompose
