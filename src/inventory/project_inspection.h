// SPDX-License-Identifier: Apache-2.0
#pragma once
// Recreate mode's inventory of one stack: a handful of batch inspections in place of one child
// per container.

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "inventory/details.h"
#include "inventory/inventory.h"

namespace recompose {

// How much room a child's command line has: the platform's limit, and what one argument takes
// of it. A batch of IDs is split only where one command would not fit.
struct CommandLineBudget {
  std::size_t limit = 0;
  std::function<std::size_t(std::string_view argument)> cost;
};

// Runs, one after another through `run`: one `docker inspect` of all the containers' IDs, one
// `docker image inspect` of their distinct images, one `docker network inspect` of the user
// networks they use, and one `docker volume inspect` of the named volumes they use; each split
// only where `budget` forces it. `engine` (askEngineInfo's answer) goes with the details. A
// container that is gone makes the inspection fail, and the error says so.
Result<ProjectDetails> inspectProject(const CommandRunner& run,
                                      std::span<const Container* const> containers,
                                      const CommandLineBudget& budget,
                                      const EngineInfo& engine = {});

// What inspectProject runs after the containers' inspection, for `stack.Containers` as they are:
// their images, networks and volumes, filled into `stack`; on podman, every record then read as
// dockerd's (podman_details.h).
Status inspectProjectResources(const CommandRunner& run, ProjectDetails& stack,
                               const CommandLineBudget& budget);

// inspectProjectResources for many stacks at the cost of one: each of the three inspections runs
// once over what all of them use, and each stack is then filled as inspectProjectResources
// alone would fill it, in the same order.
Status inspectResourcesOfAll(const CommandRunner& run, std::span<ProjectDetails> stacks,
                             const CommandLineBudget& budget);

// One `docker inspect` of every container of `containers`, as inspectProject runs it; the
// records in the same order.
Result<std::vector<ContainerDetails>> inspectContainers(
    const CommandRunner& run, std::span<const Container* const> containers,
    const CommandLineBudget& budget);

}  // namespace recompose
