// SPDX-License-Identifier: Apache-2.0
// Fuzzes the reading of the container listing: lines, their words and the record of each line.
//
// The input is the listing text, except that two invalid UTF-8 bytes stand for long runs, so that
// short inputs reach the line-length limit: 0xF8 N is N * 256 bytes "k", 0xF7 N is N bytes "k".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "inventory/listing.h"

namespace {

using fuzz::check;
using recompose::LineReader;

constexpr std::size_t kMaxText = 1 << 18;

std::string expand(std::string_view input) {
  std::string text;
  for (std::size_t i = 0; i < input.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(input[i]);
    if ((byte == 0xF7 || byte == 0xF8) && i + 1 < input.size()) {
      std::size_t count = static_cast<unsigned char>(input[++i]) * (byte == 0xF8 ? 256u : 1u);
      if (text.size() + count <= kMaxText) text.append(count, 'k');
    } else {
      text += input[i];
    }
  }
  return text;
}

bool isWhiteSpace(char32_t c) {
  return (c >= 9 && c <= 13) || c == ' ' || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The words of `line`, found by decoding it character by character.
std::vector<std::string_view> wordsByDecoding(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  bool inWord = false;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t at = i;
    bool space = isWhiteSpace(fuzz::nextCodePoint(line, i));
    if (space && inWord) words.push_back(line.substr(start, at - start));
    if (!space && !inWord) start = at;
    inWord = !space;
  }
  if (inWord) words.push_back(line.substr(start));
  return words;
}

bool sameViews(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].data() != b[i].data() || a[i].size() != b[i].size()) return false;
  }
  return true;
}

void checkLine(std::string_view line) {
  std::vector<std::string_view> words = recompose::splitWords(line);
  check(sameViews(words, wordsByDecoding(line)), "words are split at Unicode white space");

  std::optional<recompose::Container> record = recompose::parseListingLine(line);
  check(record.has_value() == (words.size() >= 3), "a record exactly for lines of 3 words or more");
  if (!record) return;
  auto field = [&](std::size_t i) { return i < words.size() ? words[i] : std::string_view(); };
  check(record->ID == field(0) && record->Name == field(1) && record->Image == field(2),
        "ID, name and image are fields 1 to 3");
  check(record->Labels.size() == 2 &&
            record->Labels.at(std::string(recompose::compose_label::kProject)) == field(3) &&
            record->Labels.at(std::string(recompose::stack_label::kNamespace)) == field(4),
        "the two labels are fields 4 and 5");
  check(record->Env.empty() && record->Networks.empty(), "a listed record has no inspection yet");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text = expand(std::string_view(reinterpret_cast<const char*>(data), size));

  LineReader reader(text);
  std::size_t consumed = 0;  // the lines so far and their line ends
  while (std::optional<std::string_view> line = reader.next()) {
    check(line->data() == text.data() + consumed, "each line starts where the last one ended");
    check(line->find('\n') == std::string_view::npos, "a line holds no line feed");
    std::size_t end = consumed + line->size();
    if (text.compare(end, 2, "\r\n") == 0) {
      end += 2;
    } else if (end < text.size()) {
      check(text[end] == '\n' && !line->ends_with('\r'), "a line ends at its line feed");
      ++end;
    }
    std::size_t gathered = end - consumed - (text[end - 1] == '\n' ? 1 : 0);
    check(gathered <= LineReader::kMaxLineLength, "a line and its carriage return fit the limit");
    consumed = end;
    checkLine(*line);
  }

  recompose::Status status = reader.status();
  std::string_view rest = std::string_view(text).substr(consumed);
  if (status.ok()) {
    check(rest.empty(), "the reader reads to the end");
  } else {
    check(status.error().message == "line reader: token too long", "the too-long error's text");
    check(rest.size() > LineReader::kMaxLineLength &&
              rest.substr(0, LineReader::kMaxLineLength + 1).find('\n') == std::string_view::npos,
          "the reader stops only at a line that is too long");
    check(!reader.next(), "the reader stays stopped");
  }
  return 0;
}
