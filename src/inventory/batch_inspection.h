// SPDX-License-Identifier: Apache-2.0
#pragma once
// The inventory's batch inspections: one client command for many objects, split only where the
// command line is full, each answer held to what was asked. For the inventory's own files.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/error.h"
#include "inventory/inventory.h"
#include "inventory/project_inspection.h"

namespace recompose::batch_inspection {

// The arguments after `fixed` that each command takes, in order: as many as fit the budget, and
// always at least one.
std::vector<std::vector<std::string>> batches(const std::vector<std::string>& fixed,
                                              std::vector<std::string> arguments,
                                              const CommandLineBudget& budget);

// One inspection of `arguments`, run in the batches that the budget needs, each answer decoded by
// decode(output, number of its first element) and held to what was asked: one record per
// argument, in order, each the one that matches(record, argument) accepts.
template <typename Record, typename Decode, typename Matches>
Result<std::vector<Record>> inspectAll(const CommandRunner& run, std::string_view command,
                                       std::string_view noun, const std::vector<std::string>& fixed,
                                       std::vector<std::string> arguments,
                                       const CommandLineBudget& budget, Decode decode,
                                       Matches matches, std::string_view failureHint = {}) {
  std::vector<Record> records;
  if (arguments.empty()) return records;
  records.reserve(arguments.size());
  for (const std::vector<std::string>& args : batches(fixed, std::move(arguments), budget)) {
    std::string out;
    if (Status ran = run(kClientProgram, args, out); !ran.ok()) {
      std::string reason = ran.error().message;
      const bool exited = ran.error().exit && ran.error().exit->signal == 0;
      if (!failureHint.empty() && exited) reason += failureHint;
      return errorIn(command, reason);
    }
    const std::size_t first = records.size() + 1;
    Result<std::vector<Record>> decoded = decode(out, first);
    out = std::string();  // the output is all read: its room goes before the next batch's
    if (!decoded.ok()) return decoded.error();
    const std::size_t asked = args.size() - fixed.size();
    if (decoded.value().size() != asked) {
      return errorIn(command, std::to_string(asked) + " " + std::string(noun) + "s asked for, " +
                                  std::to_string(decoded.value().size()) + " answered");
    }
    for (std::size_t i = 0; i < asked; ++i) {
      const std::string& argument = args[fixed.size() + i];
      if (!matches(decoded.value()[i], argument)) {
        return errorIn(command, std::string(noun) + " " + std::to_string(first + i) +
                                    " of the answer is not " + argument + ", as asked");
      }
      records.push_back(std::move(decoded.value()[i]));
    }
  }
  return records;
}

// Texts, each kept once, in the order first met; an empty one is no argument.
class FirstSeen {
 public:
  void add(const std::string& value) {
    if (!value.empty() && seen_.insert(value).second) values_.push_back(value);
  }
  std::vector<std::string> take() { return std::move(values_); }

 private:
  std::unordered_set<std::string> seen_;
  std::vector<std::string> values_;
};

}  // namespace recompose::batch_inspection
