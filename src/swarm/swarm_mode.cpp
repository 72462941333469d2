// SPDX-License-Identifier: Apache-2.0
#include "swarm/swarm_mode.h"

#include <string>

#include "compose/success_line.h"
#include "inventory/swarm_inspection.h"
#include "swarm/swarm_file.h"

namespace recompose {

// Inspects a stack, exports its file and reports the outcome. A failed inspection returns before
// anything is written, and a failed export before the success line is built; either error names
// the stack and the step that failed.
Outcome recreateSwarmStack(const CommandRunner& run, const CommandLineBudget& budget,
                           std::string_view name, const OutputTarget& target) {
  const std::string stack(name);
  Result<SwarmStackDetails> details = inspectSwarmStack(run, name, budget);
  if (!details.ok())
    return failure("Error inspecting stack " + stack + ": " + details.error().message);
  if (Status written = exportSwarmFile(name, details.value(), target); !written.ok()) {
    return failure("Error exporting stack " + stack + ": " + written.error().message);
  }
  Outcome outcome;
  outcome.result(stackSuccessLine(name, target), target, "Error exporting stack " + stack);
  return outcome;
}

}  // namespace recompose
