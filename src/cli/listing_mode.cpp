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
  constexpr std::string_view kDoing = "Error listing stacks";
  Outcome outcome;
  const auto line = [&](std::string text) { outcome.result(std::move(text), std::string(kDoing)); };
  std::set<std::string_view> names(swarmStacks.begin(), swarmStacks.end());
  for (const auto& [key, containers] : stacks)
    names.insert(key);
  if (names.empty()) {
    line("No Docker Compose projects or Docker Swarm stacks found.\n");
  } else {
    line("Available stacks or Docker Compose projects to export:\n");
    for (const std::string_view name : names)
      line("- " + std::string(name) + "\n");
  }
  if (!loose.empty()) {
    line("Containers outside any stack, to export by name:\n");
    for (const std::string_view name : loose)
      line("- " + std::string(name) + "\n");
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
