// SPDX-License-Identifier: Apache-2.0
#include "inventory/batch_inspection.h"

namespace recompose::batch_inspection {

std::vector<std::vector<std::string>> batches(const std::vector<std::string>& fixed,
                                              std::vector<std::string> arguments,
                                              const CommandLineBudget& budget) {
  std::vector<std::vector<std::string>> commands;
  if (budget.limit == 0 || !budget.cost) {
    commands.push_back(fixed);
    commands.back().insert(commands.back().end(), std::make_move_iterator(arguments.begin()),
                           std::make_move_iterator(arguments.end()));
    return commands;
  }
  std::size_t fixedCost = 0;
  for (const std::string& argument : fixed)
    fixedCost += budget.cost(argument);
  std::size_t used = 0;
  for (std::string& argument : arguments) {
    const std::size_t cost = budget.cost(argument);
    if (commands.empty() || (commands.back().size() > fixed.size() && used + cost > budget.limit)) {
      commands.push_back(fixed);
      used = fixedCost;
    }
    used += cost;
    commands.back().push_back(std::move(argument));
  }
  return commands;
}

}  // namespace recompose::batch_inspection
