// SPDX-License-Identifier: Apache-2.0
#pragma once
// Grouping containers into stacks by their stack namespace or compose project label.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "inventory/inventory.h"

namespace recompose {

// Stack name to its containers in listing order. The records themselves stay where they were
// listed; keys are compared byte for byte.
using Stacks = std::map<std::string, std::vector<const Container*>, std::less<>>;

// Groups `containers`, which must outlive the result, by the stack namespace label where it is
// not empty, else by the compose project label. No entry has an empty key or list.
Stacks groupStacks(const std::vector<Container>& containers);

}  // namespace recompose
