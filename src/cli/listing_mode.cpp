// SPDX-License-Identifier: Apache-2.0
#include "cli/listing_mode.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "inventory/stacks.h"

namespace recompose {

namespace {

// `swarmStacks`: those a manager knows beside the ones that this node's containers show.
// `loose`: the names of containers in no stack, listed after the stacks, in byte order.
Outcome listing(const Stacks& stacks, const std::vector<std::string>& swarmStacks = {},
                const std::set<std::string_view>& loose = {}) {
  Outcome outcome;
  std::set<std::string_view> names(swarmStacks.begin(), swarmStacks.end());
  for (const auto& [key, containers] : stacks)
    names.insert(key);
  if (names.empty()) {
    outcome.result("No Docker Compose projects or Docker Swarm stacks found.\n");
  } else {
    outcome.result("Available stacks or Docker Compose projects to export:\n");
    for (const std::string_view name : names)
      outcome.result("- " + std::string(name) + "\n");
  }
  if (!loose.empty()) {
    outcome.result("Containers outside any stack, to export by name:\n");
    for (const std::string_view name : loose)
      outcome.result("- " + std::string(name) + "\n");
  }
  return outcome;
}

}  // namespace

Outcome listStacks(const CommandRunner& run) {
  Result<std::vector<Container>> containers = listContainers(run);
  if (!containers.ok())
    return failure("Error fetching container list: " + containers.error().message);
  return listing(groupStacks(containers.value()));
}

Outcome listHostStacks(const HostListing& host) {
  return listing(host.stacks, host.swarmStacks, looseContainers(host.containers));
}

}  // namespace recompose
