// SPDX-License-Identifier: Apache-2.0
#include "inventory/project_inspection.h"

#include "inventory/container_inspection.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "inventory/batch_inspection.h"
#include "inventory/details_decoding.h"
#include "inventory/podman_details.h"

namespace recompose {

using batch_inspection::FirstSeen;
using batch_inspection::inspectAll;

namespace {

// The networks that every engine has and no compose file declares.
bool isPredefinedNetwork(std::string_view name) {
  return name == "bridge" || name == "host" || name == "none";
}

// Whether a container shares another's network stack or has none of its own: its endpoints, if
// it shows any, are not its own.
bool hasOwnNetworks(const ContainerDetails& container) {
  const std::string& mode = container.NetworkMode;
  return !mode.starts_with("container:") && mode != "host" && mode != "none";
}

}  // namespace

Result<std::vector<ContainerDetails>> inspectContainers(
    const CommandRunner& run, std::span<const Container* const> containers,
    const CommandLineBudget& budget) {
  std::vector<std::string> ids;
  ids.reserve(containers.size());
  for (const Container* container : containers)
    ids.push_back(container->ID);
  // A container that is gone since the listing makes the client fail: the likely cause is named.
  return inspectAll<ContainerDetails>(
      run, "docker inspect", "container", {"inspect"}, std::move(ids), budget,
      decodeContainerDetails,
      [](const ContainerDetails& c, const std::string& id) { return c.Id.starts_with(id); },
      " (has a container of the stack been removed since it was listed?)");
}

Result<ProjectDetails> inspectProject(const CommandRunner& run,
                                      std::span<const Container* const> containers,
                                      const CommandLineBudget& budget, const EngineInfo& engine) {
  ProjectDetails stack;
  Result<std::vector<ContainerDetails>> details = inspectContainers(run, containers, budget);
  if (!details.ok()) return details.error();
  stack.Containers = std::move(details.value());
  if (Status outside = nameContainersOutside(run, stack.Containers, budget); !outside.ok())
    return outside.error();
  stack.Engine = engine;
  if (Status rest = inspectProjectResources(run, stack, budget); !rest.ok()) return rest.error();
  return stack;
}

Status inspectProjectResources(const CommandRunner& run, ProjectDetails& stack,
                               const CommandLineBudget& budget) {
  return inspectResourcesOfAll(run, std::span<ProjectDetails>(&stack, 1), budget);
}

namespace {

// What one stack's containers use, each kept once in the order first met.
struct ResourceKeys {
  std::vector<std::string> images, networks, volumes;
};

ResourceKeys resourceKeys(const ProjectDetails& stack) {
  FirstSeen images, networks, volumes;
  for (const ContainerDetails& container : stack.Containers) {
    images.add(container.Image);
    if (hasOwnNetworks(container)) {
      for (const Endpoint& endpoint : container.Networks) {
        if (isPredefinedNetwork(endpoint.Name)) continue;
        // A container that never ran has no network IDs yet, only the names.
        networks.add(endpoint.NetworkID.empty() ? endpoint.Name : endpoint.NetworkID);
      }
    }
    for (const MountPoint& mount : container.MountPoints) {
      if (mount.Type == "volume" && !mount.Name.empty() && !isAnonymousVolumeName(mount.Name))
        volumes.add(mount.Name);
    }
  }
  return {images.take(), networks.take(), volumes.take()};
}

// The keys of every stack, each once, and where each key's record will be among the answers.
struct AllKeys {
  std::vector<std::string> keys;
  std::unordered_map<std::string, std::size_t> position;

  void add(const std::vector<std::string>& some) {
    for (const std::string& key : some) {
      if (position.emplace(key, keys.size()).second) keys.push_back(key);
    }
  }
};

}  // namespace

Status inspectResourcesOfAll(const CommandRunner& run, std::span<ProjectDetails> stacks,
                             const CommandLineBudget& budget) {
  std::vector<ResourceKeys> each;
  each.reserve(stacks.size());
  AllKeys images, networks, volumes;
  for (const ProjectDetails& stack : stacks) {
    each.push_back(resourceKeys(stack));
    images.add(each.back().images);
    networks.add(each.back().networks);
    volumes.add(each.back().volumes);
  }

  Result<std::vector<ImageDetails>> imageDetails = inspectAll<ImageDetails>(
      run, "docker image inspect", "image", {"image", "inspect"}, images.keys, budget,
      decodeImageDetails,
      [](const ImageDetails& image, const std::string& id) { return image.Id.starts_with(id); });
  if (!imageDetails.ok()) return imageDetails.error();

  Result<std::vector<NetworkDetails>> networkDetails = inspectAll<NetworkDetails>(
      run, "docker network inspect", "network", {"network", "inspect"}, networks.keys, budget,
      decodeNetworkDetails, [](const NetworkDetails& network, const std::string& key) {
        return network.Name == key || network.Id.starts_with(key);
      });
  if (!networkDetails.ok()) return networkDetails.error();

  Result<std::vector<VolumeDetails>> volumeDetails = inspectAll<VolumeDetails>(
      run, "docker volume inspect", "volume", {"volume", "inspect"}, volumes.keys, budget,
      decodeVolumeDetails,
      [](const VolumeDetails& volume, const std::string& name) { return volume.Name == name; });
  if (!volumeDetails.ok()) return volumeDetails.error();

  for (std::size_t i = 0; i < stacks.size(); ++i) {
    ProjectDetails& stack = stacks[i];
    for (const std::string& key : each[i].images)
      stack.Images.push_back(imageDetails.value()[images.position.at(key)]);
    // One network asked for by its name and by its ID, by containers that ran and one that did
    // not, is the same network.
    std::unordered_set<std::string> networkIds;
    for (const std::string& key : each[i].networks) {
      const NetworkDetails& network = networkDetails.value()[networks.position.at(key)];
      if (network.Id.empty() || networkIds.insert(network.Id).second)
        stack.Networks.push_back(network);
    }
    for (const std::string& key : each[i].volumes)
      stack.Volumes.push_back(volumeDetails.value()[volumes.position.at(key)]);
    // podman's records, now whole, read as dockerd's.
    if (stack.Engine.Podman) {
      if (Status adapted = podman::adaptDetails(stack); !adapted.ok()) return adapted;
    }
  }
  return {};
}

}  // namespace recompose
