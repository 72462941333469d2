// SPDX-License-Identifier: Apache-2.0
#pragma once
// What `docker stack deploy` fills into a service's definition when the stack file says nothing: a
// stack file writes a key only where the definition differs from this. Read off a minimal stack's
// definition (tests/data/swarm/minimal-services.json); the swarm round trip deploys such a stack
// and holds its definition to this table again.

#include <cstdint>
#include <string_view>

#include "inventory/details.h"

namespace recompose::swarm_default {

inline constexpr std::int64_t kSecond = 1'000'000'000;

inline constexpr std::int64_t kReplicas = 1;
inline constexpr std::string_view kEndpointMode = "vip";
inline constexpr std::int64_t kStopGracePeriod = 10 * kSecond;

// TaskTemplate.RestartPolicy
inline constexpr std::string_view kRestartCondition = "any";
inline constexpr std::int64_t kRestartDelay = 5 * kSecond;
inline constexpr std::int64_t kRestartMaxAttempts = 0;  // no limit
inline constexpr std::int64_t kRestartWindow = 0;

// UpdateConfig and RollbackConfig alike
inline constexpr std::int64_t kUpdateParallelism = 1;
inline constexpr std::int64_t kUpdateDelay = 0;
inline constexpr std::string_view kUpdateFailureAction = "pause";
inline constexpr std::int64_t kUpdateMonitor = 5 * kSecond;
inline constexpr double kUpdateMaxFailureRatio = 0;
inline constexpr std::string_view kUpdateOrder = "stop-first";

// EndpointSpec.Ports
inline constexpr std::string_view kPortProtocol = "tcp";
inline constexpr std::string_view kPortMode = "ingress";

// The files of secrets and configs
inline constexpr std::string_view kFileOwner = "0";  // UID and GID
inline constexpr std::int64_t kFileMode = 0444;

// A network's driver, and its IPAM driver.
inline constexpr std::string_view kNetworkDriver = "overlay";

// An IPv4 pool that the manager took from its default address pool (10.0.0.0/8 in /24s, handed
// out from 10.0.0.0/24 up) for a network that named none: 10.0.N.0/24 with its gateway the first
// address, no range, no auxiliary addresses. A pool configured exactly so reads as assigned too;
// the next deploy then takes a free pool of its own.
bool isAssignedPool(const IpamPool& pool);

}  // namespace recompose::swarm_default
