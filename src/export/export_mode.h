// SPDX-License-Identifier: Apache-2.0
#pragma once
// The default export: one stack of the running containers as a compose file.

#include <string_view>

#include "base/outcome.h"
#include "inventory/inventory.h"

namespace recompose {

// Lists and inspects the running containers, then writes the stack `stack` to `outputFile`; a
// stack that is not there is an error only once every container has been inspected.
Outcome exportStack(const CommandRunner& run, std::string_view stack, std::string_view outputFile);

}  // namespace recompose
