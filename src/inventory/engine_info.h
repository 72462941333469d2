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
// "CgroupVersion":S,"Plugins":{"Log":[...]}}; podman's API service answers it too, and its log
// drivers tell it apart. A client that fails the template is asked again in podman's own form
// (`docker` that runs podman, whose `info` has no Swarm); one that cannot answer that either gives
// the defaults of an engine unknown: no swarm manager, no default log driver (each container's own
// is written), no address pools (the stock ones are assumed). The engine's own failures show in the
// listing that follows. An answer of the wrong shape is an error.
Result<EngineInfo> askEngineInfo(const CommandRunner& run);

// The template's output. Errors: "docker info: output is not JSON",
// "docker info: Swarm.ControlAvailable is not a boolean", and the like.
Result<EngineInfo> decodeEngineInfo(std::string_view output);

// podman's own answer, its default log driver as one JSON string.
Result<EngineInfo> decodePodmanInfo(std::string_view output);

}  // namespace recompose
