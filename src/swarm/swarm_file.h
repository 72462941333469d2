// SPDX-License-Identifier: Apache-2.0
#pragma once
// Recreate mode's stack file: a swarm stack as its manager holds it, for `docker stack deploy`.

#include <string>
#include <string_view>

#include "base/error.h"
#include "base/output_target.h"
#include "inventory/swarm_details.h"

namespace recompose {

// The text of the stack file that deploys `stack` again from its services' definitions.
Result<std::string> swarmFileText(std::string_view stack, const SwarmStackDetails& details);

// Writes that text as exportRecreatedProject does, to `target`, its errors
// worded alike.
Status exportSwarmFile(std::string_view stack, const SwarmStackDetails& details,
                       const OutputTarget& target);

}  // namespace recompose
