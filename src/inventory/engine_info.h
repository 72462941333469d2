// SPDX-License-Identifier: Apache-2.0
#pragma once
// The one question that recreate mode asks the engine itself: whether it manages a swarm, its
// default log driver, its default address pools, and its cgroup version.

#include <string_view>

#include "base/error.h"
#include "inventory/details.h"
#include "inventory/inventory.h"

namespace recompose {

// `docker info --format TEMPLATE`, where the template builds one JSON object that mirrors the
// fields read: {"Swarm":{"ControlAvailable":B},"LoggingDriver":S,"DefaultAddressPools":[...],
// "CgroupVersion":S}.
// A client that cannot answer at all gives the defaults of an engine unknown: no swarm manager,
// no default log driver (each container's own is written), no address pools (the stock ones are
// assumed). podman has no swarm and fails the template; the engine's own failures show in the
// listing that follows. An answer of the wrong shape is an error.
Result<EngineInfo> askEngineInfo(const CommandRunner& run);

// The template's output. Errors: "docker info: output is not JSON",
// "docker info: Swarm.ControlAvailable is not a boolean", and the like.
Result<EngineInfo> decodeEngineInfo(std::string_view output);

}  // namespace recompose
