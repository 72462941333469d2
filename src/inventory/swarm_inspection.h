// SPDX-License-Identifier: Apache-2.0
#pragma once
// What only a swarm manager can tell (whether the engine is one: engine_info.h): the stacks it
// runs, and the definitions of a stack's services wherever their tasks run. A handful of
// children, none per task.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "inventory/inventory.h"
#include "inventory/project_inspection.h"
#include "inventory/swarm_details.h"

namespace recompose {

// `docker stack ls --format '{{.Name}}'`: the stacks that a manager knows, in its order, also
// those with no task on this node.
Result<std::vector<std::string>> listSwarmStacks(const CommandRunner& run);

// On a manager: `docker service ls` of the stack's services, one `docker service inspect` of them
// and one `docker network inspect` of the networks they name, each split only where `budget`
// forces it. A stack without services is an error.
Result<SwarmStackDetails> inspectSwarmStack(const CommandRunner& run, std::string_view stack,
                                            const CommandLineBudget& budget);

}  // namespace recompose
