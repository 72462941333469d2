// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the engine and docker-compose set by themselves: values that a recreated container gets
// without the file asking, so the file never writes them.

#include <cstdint>
#include <optional>
#include <string_view>

#include "inventory/details.h"

namespace recompose::engine_default {

inline constexpr std::int64_t kShmSize = 64 * 1024 * 1024;
// Added to the environment of a container whose image sets no PATH.
inline constexpr std::string_view kPathEntry =
    "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
// docker-compose 1.x adds "affinity:container==ID" to the environment of a container that it
// recreates with the volumes of the one before.
inline constexpr std::string_view kAffinityPrefix = "affinity:container=";

// The hostname that the engine gives a container that asked for none: its ID's first 12 digits.
bool isEngineHostname(const ContainerDetails& container);

// An IPv4 subnet, "a.b.c.d/n": its address and prefix length.
struct Ipv4Subnet {
  std::uint32_t address = 0;
  int prefix = 0;
};
std::optional<Ipv4Subnet> parseIpv4Subnet(std::string_view text);

// An IPv4 pool that the engine took from its default address pools for a network that named
// none: a /16 of 172.17.0.0-172.31.0.0 or a /20 of 192.168.0.0/16, its gateway the first
// address, no range, no auxiliary addresses. A pool configured exactly so reads as assigned too;
// the next `up` then takes a free pool of its own. IPv6 pools are always configured: an engine
// before 27 has no default IPv6 pool at all.
bool isEngineAssignedPool(const IpamPool& pool);

// Whether `gateway` is the first address of `subnet`, the one the engine picks when none is
// given. Only the common forms are recognised: "a.b.c.d/n", and IPv6 subnets written "prefix::/n".
bool isFirstAddress(std::string_view subnet, std::string_view gateway);

// The security option that the engine adds to a privileged container, or one that shares the
// host's PID or IPC namespace: SELinux labelling off.
bool isEngineSecurityOpt(const ContainerDetails& container, std::string_view option);

// Network options that the engine assigns itself (docker-compose ignores the same ones).
bool isEngineNetworkOption(std::string_view key);

}  // namespace recompose::engine_default
