// SPDX-License-Identifier: Apache-2.0
#pragma once
// A docker client for the inventory's unit tests: a script of answers, and the calls it was given.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "inventory/inventory.h"

namespace recompose::test_support {

using Call = std::vector<std::string>;  // the program, then its arguments

// Answers each call with the next step of its script, and keeps the calls in their order. A call
// beyond the script fails the test.
class ScriptedRunner {
 public:
  struct Step {
    Status status;
    std::string output;
  };

  explicit ScriptedRunner(std::vector<Step> script) : script_(std::move(script)) {}

  CommandRunner runner() {
    return
        [this](std::string_view program, const std::vector<std::string>& args, std::string& out) {
          // The inventory's children run one after another: no call begins inside another.
          EXPECT_EQ(running_, 0) << "a call began while another was running";
          ++running_;
          Call call{std::string(program)};
          call.insert(call.end(), args.begin(), args.end());
          calls_.push_back(std::move(call));
          Status status = Error{"unscripted call"};
          if (next_ < script_.size()) {
            out += script_[next_].output;
            status = script_[next_].status;
          } else {
            ADD_FAILURE() << "call " << calls_.size() << " is beyond the script";
          }
          ++next_;
          --running_;
          return status;
        };
  }

  const std::vector<Call>& calls() const { return calls_; }

 private:
  std::vector<Step> script_;
  std::size_t next_ = 0;
  int running_ = 0;
  std::vector<Call> calls_;
};

ScriptedRunner::Step succeeds(std::string output) {
  return {Status(), std::move(output)};
}

ScriptedRunner::Step fails(std::string message, std::string output = "") {
  return {Error{std::move(message)}, std::move(output)};
}

// The client exiting with `code`, as the process runner reports it, after printing `output`.
ScriptedRunner::Step exits(unsigned long code, std::string output = "") {
  return {childExited(code), std::move(output)};
}

}  // namespace recompose::test_support
