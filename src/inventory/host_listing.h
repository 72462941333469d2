// SPDX-License-Identifier: Apache-2.0
#pragma once
// The host as recreate mode sees it before it inspects anything: every container in every
// state, grouped into stacks, and the swarm stacks that a manager knows whole.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "inventory/details.h"
#include "inventory/inventory.h"
#include "inventory/stacks.h"

namespace recompose {

struct HostListing {
  HostListing() = default;
  // `stacks` views `containers`: a copy would view the original's.
  HostListing(const HostListing&) = delete;
  HostListing& operator=(const HostListing&) = delete;
  HostListing(HostListing&&) = default;
  HostListing& operator=(HostListing&&) = default;

  std::vector<Container> containers;  // every state, in the client's order, not inspected
  Stacks stacks;
  std::vector<std::string> swarmStacks;  // on a manager: every stack it runs; elsewhere none
};

// `docker ps -a`, then on a manager (engine.SwarmManager) `docker stack ls`. The error is worded
// as the run's fatal message ("Error fetching container list: ...").
Result<HostListing> listHost(const CommandRunner& run, const EngineInfo& engine);

// What `name` is, as the export of -s NAME takes it.
enum class StackKind { ComposeProject, SwarmStack, Missing };
StackKind kindOf(const HostListing& host, std::string_view name);

// The messages for a -s NAME that names no stack: that it is not found, and where NAME is a
// container, how to export it by name.
std::vector<std::string> missingStackMessages(const HostListing& host, std::string_view name);

}  // namespace recompose
