// SPDX-License-Identifier: Apache-2.0
#pragma once
// The pieces of a top-level network or volume declaration that compose files and stack files
// share, and a service's healthcheck.

#include <functional>
#include <string_view>

#include "compose/mapping_builder.h"
#include "compose/text_store.h"
#include "inventory/details.h"

namespace recompose {

// `external: true` with the resource's own name.
MappingBuilder externalDeclaration(TextStore& store, std::string_view name);

// `labels:` of those labels that are not the tool's own (`isOwn`); empty: no entry.
void keptLabels(MappingBuilder& out, const TextMap& labels, bool (*isOwn)(std::string_view key));

// `driver_opts:` less the options that the engine assigns itself, and `ipam:` with the driver
// when it is not the default and each pool that `isAssigned` does not take for the engine's own,
// its gateway only where the engine would not pick the same by itself. `subnetsAskedFor`: the
// network's subnets are known to have been asked for, so a gateway recorded beside one was too
// (the engine records none it picked itself for a subnet asked for), and is written.
void addDriverSettings(MappingBuilder& out, const NetworkDetails& network,
                       const std::function<bool(const IpamPool& pool)>& isAssigned,
                       bool subnetsAskedFor = false);

// A long-form mount's target and options: read_only, consistency, bind propagation, volume
// nocopy, tmpfs size.
void addMountOptions(MappingBuilder& item, const MountRequest& mount);

// `healthcheck:` with what `check` sets beyond `inherited` (an image's, or nothing).
void addHealthcheckKeys(MappingBuilder& out, const HealthConfig& check,
                        const HealthConfig& inherited);

}  // namespace recompose
