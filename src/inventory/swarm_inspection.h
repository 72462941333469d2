// SPDX-License-Identifier: Apache-2.0
#pragma once
// What only a swarm manager can tell: whether it is one, the stacks it runs, and the definitions of
// a stack's services wherever their tasks run. A handful of children, none per task.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "inventory/inventory.h"
#include "inventory/project_inspection.h"
#include "inventory/swarm_details.h"

namespace recompose {

// `docker info --format '{{json .Swarm.ControlAvailable}}'`: whether the engine manages a swarm.
// A client that cannot answer at all manages none: podman has no swarm and fails the template,
// and the engine's own failures show in the listing that follows. An answer that is not a
// boolean is an error.
Result<bool> askSwarmManager(const CommandRunner& run);

// `docker stack ls --format '{{.Name}}'`: the stacks that a manager knows, in its order, also
// those with no task on this node.
Result<std::vector<std::string>> listSwarmStacks(const CommandRunner& run);

// On a manager: `docker service ls` of the stack's services, one `docker service inspect` of them
// and one `docker network inspect` of the networks they name, each split only where `budget`
// forces it. A stack without services is an error.
Result<SwarmStackDetails> inspectSwarmStack(const CommandRunner& run, std::string_view stack,
                                            const CommandLineBudget& budget);

}  // namespace recompose
