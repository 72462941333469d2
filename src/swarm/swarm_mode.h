// SPDX-License-Identifier: Apache-2.0
#pragma once
// Recreate mode's swarm stack file, from a manager's definitions of the stack's services.

#include <string_view>

#include "base/outcome.h"
#include "base/output_target.h"
#include "inventory/inventory.h"
#include "inventory/project_inspection.h"

namespace recompose {

// The stack `name`, which the manager lists.
Outcome recreateSwarmStack(const CommandRunner& run, const CommandLineBudget& budget,
                           std::string_view name, const OutputTarget& target);

}  // namespace recompose
