// SPDX-License-Identifier: Apache-2.0
#pragma once
// Recreate mode's compose files: a compose project, or containers named on the command line,
// each inspected in batches and written with what the file cannot hold said in notes.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/outcome.h"
#include "base/output_target.h"
#include "inventory/details.h"
#include "inventory/inventory.h"
#include "inventory/project_inspection.h"

namespace recompose {

// The project `name`, whose listed containers are `containers`. Off a manager, a swarm stack's
// tasks here are only some of it, and its services' definitions are out of reach: it is refused.
Outcome recreateProject(const CommandRunner& run, const CommandLineBudget& budget,
                        std::string_view name, std::span<const Container* const> containers,
                        const OutputTarget& target, const EngineInfo& engine);

// The containers that `names` name, each its own service: one inspection of the names, then
// their images, networks and volumes as for a project. A swarm task is part of a service that
// only its stack's export can bring back: it is refused.
Outcome recreateContainers(const CommandRunner& run, const CommandLineBudget& budget,
                           const std::vector<std::string>& names, const OutputTarget& target,
                           const EngineInfo& engine);

}  // namespace recompose
