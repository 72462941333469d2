// SPDX-License-Identifier: Apache-2.0
// Writes YAML documents for yaml_roundtrip_test.py. Reads documents from standard input and
// writes each one's text as "<length>\n<text>". Every second document is written as recreate
// mode writes, its plain texts unfolded.
//
// Input, one root mapping after another:
//   node    := 'T' text | 'L' count ':' text* | 'M' count ':' (text node)* | 'S' count ':' node*
//            | 'I' integer ':' | 'B' ('0' | '1') | 'N' text
//   text    := length ':' bytes
// Counts and lengths are decimal; an integer may carry a "-".

#include <cstdint>
#include <cstdio>
#include <deque>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "yaml/yaml_writer.h"

namespace {

using recompose::YamlEntry;
using recompose::YamlList;
using recompose::YamlMapping;
using recompose::YamlNode;
using recompose::YamlSequence;

class Reader {
 public:
  explicit Reader(std::string_view input) : input_(input) {}

  bool done() const { return pos_ >= input_.size(); }

  YamlNode node() {
    const char kind = input_[pos_++];
    if (kind == 'T') return YamlNode{text()};
    if (kind == 'N') return YamlNode{recompose::YamlNumber{text()}};
    if (kind == 'B') return YamlNode{recompose::YamlBool{input_[pos_++] == '1'}};
    if (kind == 'I') {
      const bool negative = input_[pos_] == '-';
      if (negative) ++pos_;
      // Unsigned, so that the lowest value builds without overflow.
      const std::uint64_t magnitude = number();
      return YamlNode{
          recompose::YamlInt{static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude)}};
    }
    const std::size_t count = number();
    if (kind == 'L') {
      std::vector<std::string>& list = lists_.emplace_back();
      for (std::size_t i = 0; i < count; ++i)
        list.emplace_back(text());
      return YamlNode{YamlList(list)};
    }
    if (kind == 'S') {
      YamlSequence sequence;
      for (std::size_t i = 0; i < count; ++i)
        sequence.push_back(node());
      return YamlNode{std::move(sequence)};
    }
    YamlMapping mapping;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view key = text();
      mapping.push_back(YamlEntry{key, node()});
    }
    return YamlNode{std::move(mapping)};
  }

 private:
  std::size_t number() {
    std::size_t value = 0;
    while (input_[pos_] != ':')
      value = value * 10 + static_cast<std::size_t>(input_[pos_++] - '0');
    ++pos_;
    return value;
  }

  std::string_view text() {
    const std::size_t length = number();
    const std::string_view bytes = input_.substr(pos_, length);
    pos_ += length;
    return bytes;
  }

  std::string_view input_;
  std::size_t pos_ = 0;
  std::deque<std::vector<std::string>> lists_;  // what the trees' lists view
};

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  const std::string input{std::istreambuf_iterator<char>(std::cin), {}};
  Reader reader(input);
  std::string output;
  for (bool foldPlain = true; !reader.done(); foldPlain = !foldPlain) {
    const YamlNode root = reader.node();
    auto text = recompose::writeYaml(std::get<YamlMapping>(root.value), {.foldPlain = foldPlain});
    if (!text.ok()) {
      std::cerr << text.error().message << '\n';
      return 1;
    }
    output += std::to_string(text.value().size()) + '\n' + text.value();
  }
  std::fwrite(output.data(), 1, output.size(), stdout);
  return 0;
}
