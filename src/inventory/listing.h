// SPDX-License-Identifier: Apache-2.0
#pragma once
// Reading the docker client's container listing: its lines, their words, one record per line.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "inventory/inventory.h"

namespace recompose {

// Makes the client print, per running container: ID, names, image, compose project label and stack
// namespace label, separated by single blanks. An absent label prints as empty text.
inline constexpr std::string_view kListingTemplate =
    R"({{.ID}} {{.Names}} {{.Image}} {{.Label "com.docker.compose.project"}} {{.Label "com.docker.stack.namespace"}})";

// The same line from podman's own `ps`, which has no `.Label` before 5.0 but reads a map's keys
// with `index`, where the docker client's `.Labels` is one text. Recreate mode's listing only.
inline constexpr std::string_view kPodmanListingTemplate =
    R"({{.ID}} {{.Names}} {{.Image}} {{index .Labels "com.docker.compose.project"}} {{index .Labels "com.docker.stack.namespace"}})";

// Gives the lines of a text one at a time. A line feed ends a line; one carriage return before it
// is dropped too. Text after the last line feed is a last line. A line longer than kMaxLineLength
// stops the reading with an error.
class LineReader {
 public:
  static constexpr std::size_t kMaxLineLength = 65535;

  explicit LineReader(std::string_view text) : rest_(text) {}

  // The next line, or nothing at the end of the text or at a line that is too long.
  std::optional<std::string_view> next();

  // Fails once next() has stopped at a line that is too long.
  Status status() const;

 private:
  std::string_view rest_;
  bool tooLong_ = false;
};

// The words of `text`, separated by runs of Unicode white space. Bytes that are not valid UTF-8
// are not white space and stay in their word.
std::vector<std::string_view> splitWords(std::string_view text);

// The record of one listing line with empty Env and Networks, or nothing for a line of fewer than
// three words. Words beyond the fifth are ignored.
std::optional<Container> parseListingLine(std::string_view line);

}  // namespace recompose
