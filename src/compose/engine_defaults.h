// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the engine and docker-compose set by themselves: values that a recreated container gets
// without the file asking, so the file never writes them.

#include <cstdint>
#include <optional>
#include <span>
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

// Whether the engine took `pool` from its default address pools for a network that named none:
// one of the blocks that a pool of `enginePools` hands out (its Base split into blocks of Size
// bits), IPv4 or IPv6, its gateway the block's first address, no range, no auxiliary addresses.
// With no pools known (podman, an engine that names none) the stock pools stand: an IPv4 /16 of
// 172.17.0.0-172.31.0.0 or a /20 of 192.168.0.0/16, and no IPv6 pool, since an engine before 27
// has none. A pool configured exactly so reads as assigned too; the next `up` then takes a free
// block of its own.
bool isEngineAssignedPool(const IpamPool& pool, std::span<const AddressPool> enginePools);

// Whether `gateway` is the first address of `subnet` (IPv4 or IPv6), the one the engine picks
// when none is given and there is no range.
bool isFirstAddress(std::string_view subnet, std::string_view gateway);

// Whether `address` lies in `pool` where the engine hands addresses out by itself: inside its
// ip_range where it has one, else inside its subnet. Such a fixed address is free only until a
// container that asked for none is given it.
bool isInDynamicRange(const IpamPool& pool, std::string_view address);

// Whether the pool's gateway is the one the engine picks by itself when none is given: the first
// address of its ip_range where it has one (past the subnet's own address, which is never handed
// out), else the subnet's first address.
bool isEngineGateway(const IpamPool& pool);

// The security option that the engine adds to a privileged container, or one that shares the
// host's PID or IPC namespace: SELinux labelling off.
bool isEngineSecurityOpt(const ContainerDetails& container, std::string_view option);

// Network options that the engine assigns itself (docker-compose ignores the same ones).
bool isEngineNetworkOption(std::string_view key);

}  // namespace recompose::engine_default
