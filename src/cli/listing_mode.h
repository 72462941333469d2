// SPDX-License-Identifier: Apache-2.0
#pragma once
// The listing: the names of the stacks and compose projects, or a line saying there are none.

#include "base/outcome.h"
#include "inventory/host_listing.h"
#include "inventory/inventory.h"

namespace recompose {

// The running containers' stacks, each container inspected as it is listed.
Outcome listStacks(const CommandRunner& run);

// Recreate mode's: the stacks of containers in every state and those that a manager knows, then
// the containers outside any stack, which -full exports by name.
Outcome listHostStacks(const HostListing& host);

}  // namespace recompose
