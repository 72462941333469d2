// SPDX-License-Identifier: Apache-2.0
#include "inventory/host_listing.h"

#include <algorithm>

#include "inventory/swarm_inspection.h"

namespace recompose {

Result<HostListing> listHost(const CommandRunner& run, const EngineInfo& engine) {
  HostListing host;
  // Only the chosen stack is inspected, later, in batches: the listing alone says which stacks
  // there are.
  // A `docker` that runs podman takes podman's own form of the template.
  Result<std::vector<Container>> containers =
      listContainers(run, Inspections::None, States::Every,
                     engine.PodmanClient ? ListingForm::Podman : ListingForm::Docker);
  if (!containers.ok())
    return Error{"Error fetching container list: " + containers.error().message};
  host.containers = std::move(containers.value());
  host.stacks = groupStacks(host.containers);
  // Only a manager lists swarm stacks.
  if (engine.SwarmManager) {
    Result<std::vector<std::string>> listed = listSwarmStacks(run);
    if (!listed.ok()) return Error{"Error fetching stack list: " + listed.error().message};
    host.swarmStacks = std::move(listed.value());
  }
  return host;
}

StackKind kindOf(const HostListing& host, std::string_view name) {
  if (std::find(host.swarmStacks.begin(), host.swarmStacks.end(), name) != host.swarmStacks.end())
    return StackKind::SwarmStack;
  return host.stacks.contains(name) ? StackKind::ComposeProject : StackKind::Missing;
}

std::vector<std::string> missingStackMessages(const HostListing& host, std::string_view name) {
  std::vector<std::string> messages{"Stack or project '" + std::string(name) + "' not found."};
  const bool isContainer = std::any_of(host.containers.begin(), host.containers.end(),
                                       [&](const Container& c) { return c.Name == name; });
  if (isContainer) {
    std::string argument = name.starts_with('-') ? "-- " : "";
    argument += name;
    std::string hint = "'";
    hint += name;
    hint += "' is a container: export it by name with -full ";
    hint += argument;
    messages.push_back(std::move(hint));
  }
  return messages;
}

}  // namespace recompose
