// SPDX-License-Identifier: Apache-2.0
#pragma once
// What a mode hands back to main to print, in order: the results on standard output, the notes
// and lines that go to standard error, and what ended the run.

#include <string>
#include <utility>
#include <vector>

#include "base/output_target.h"

namespace recompose {

class Outcome {
 public:
  enum class Stream {
    Out,    // a result line, one write each; the first that fails ends the results
    Err,    // a line on standard error; lines in a row go in one write
    Fatal,  // what ended the run: main stamps it with the time; lines in a row go in one write
  };
  struct Line {
    Stream stream;
    std::string text;  // one line, with its line feed, except Fatal's, which main ends
    // Out: what the run was doing, for the fatal line where the write fails ("Error listing
    // stacks"): a result that is lost must not pass for success.
    std::string doing;
  };

  // A result line on standard output; `doing` names the work for a write that fails.
  void result(std::string line, std::string doing) {
    lines_.push_back(Line{Stream::Out, std::move(line), std::move(doing)});
  }
  // The success line of an export, which goes to standard error where the file itself went to
  // standard output.
  void result(std::string line, const OutputTarget& target, std::string doing) {
    if (target.standardOutput) {
      note(std::move(line));
    } else {
      result(std::move(line), std::move(doing));
    }
  }
  // A line on standard error that does not end the run: a note.
  void note(std::string line) { add(Stream::Err, std::move(line)); }
  // What ended the run, one message a line.
  void fail(std::string message) { add(Stream::Fatal, std::move(message)); }

  const std::vector<Line>& lines() const { return lines_; }
  bool failed() const {
    for (const Line& line : lines_) {
      if (line.stream == Stream::Fatal) return true;
    }
    return false;
  }

 private:
  void add(Stream stream, std::string text) { lines_.push_back(Line{stream, std::move(text), {}}); }

  std::vector<Line> lines_;
};

// An outcome of one fatal message.
inline Outcome failure(std::string message) {
  Outcome outcome;
  outcome.fail(std::move(message));
  return outcome;
}

}  // namespace recompose
