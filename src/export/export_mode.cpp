// SPDX-License-Identifier: Apache-2.0
#include "export/export_mode.h"

#include <string>
#include <vector>

#include "compose/success_line.h"
#include "export/compose_export.h"
#include "inventory/stacks.h"

namespace recompose {

// Runs one stack's export from listing to success line. The containers are listed, grouped by
// stack and looked up by name, and only the matching stack is written. Each failing step returns
// at once with its own message, so the success line is reached only after the write has succeeded.
Outcome exportStack(const CommandRunner& run, std::string_view stack, std::string_view outputFile) {
  Result<std::vector<Container>> containers = listContainers(run);
  if (!containers.ok())
    return failure("Error fetching container list: " + containers.error().message);
  // The groups hold pointers to containers, so `containers` must outlive the export below.
  const Stacks stacks = groupStacks(containers.value());
  const auto found = stacks.find(stack);
  if (found == stacks.end())
    return failure("Stack or project '" + std::string(stack) + "' not found.");
  if (Status exported = exportStackToComposeFile(stack, found->second, outputFile);
      !exported.ok()) {
    return failure("Error exporting stack " + std::string(stack) + ": " + exported.error().message);
  }
  Outcome outcome;
  outcome.result(stackSuccessLine(stack, OutputTarget{std::string(outputFile)}),
                 "Error exporting stack " + std::string(stack));
  return outcome;
}

}  // namespace recompose
