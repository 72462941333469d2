// SPDX-License-Identifier: Apache-2.0
#pragma once
// Grouping containers into stacks by their stack namespace or compose project label.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "inventory/details.h"
#include "inventory/inventory.h"

namespace recompose {

// Stack name to its containers in listing order. The records themselves stay where they were
// listed; keys are compared byte for byte.
using Stacks = std::map<std::string, std::vector<const Container*>, std::less<>>;

// Groups `containers`, which must outlive the result, by the stack namespace label where it is
// not empty, else by the compose project label. No entry has an empty key or list.
Stacks groupStacks(const std::vector<Container>& containers);

// The names of the containers that belong to no stack (neither label set), in byte order: those
// that -full exports by name. They view `containers`, which must outlive the result.
std::set<std::string_view> looseContainers(const std::vector<Container>& containers);

// Whether a stack's key came from the swarm stack namespace label: one of its containers is a
// swarm task. The listing cannot tell: it reads a task's namespace as its compose project, for
// the label that comes before it is empty.
bool isSwarmStack(const ProjectDetails& details);

}  // namespace recompose
