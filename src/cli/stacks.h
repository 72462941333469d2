#pragma once
// Grouping containers into stacks by their stack namespace or compose project label.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "inventory/inventory.h"

namespace recompose {

// Stack name to its containers in listing order. The records themselves stay where they were
// listed; keys are compared byte for byte.
using Stacks = std::map<std::string, std::vector<const Container*>, std::less<>>;

// The stack namespace label if it is not empty, else the compose project label. Empty: no stack.
std::string_view stackKey(const Container& container);

// Groups `containers`, which must outlive the result. No entry has an empty key or list.
Stacks groupStacks(const std::vector<Container>& containers);

}  // namespace recompose
