// SPDX-License-Identifier: Apache-2.0
#include "inventory/project_inspection.h"

#include "inventory/container_inspection.h"

#include <cstddef>
#include <string>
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

Result<ProjectDetails> inspectProject(const CommandRunner& run,
                                      std::span<const Container* const> containers,
                                      const CommandLineBudget& budget, const EngineInfo& engine) {
  ProjectDetails stack;

  std::vector<std::string> ids;
  ids.reserve(containers.size());
  for (const Container* container : containers)
    ids.push_back(container->ID);
  // A container that is gone since the listing makes the client fail: the likely cause is named.
  Result<std::vector<ContainerDetails>> details = inspectAll<ContainerDetails>(
      run, "docker inspect", "container", {"inspect"}, std::move(ids), budget,
      decodeContainerDetails,
      [](const ContainerDetails& c, const std::string& id) { return c.Id.starts_with(id); },
      " (has a container of the stack been removed since it was listed?)");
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

  Result<std::vector<ImageDetails>> imageDetails = inspectAll<ImageDetails>(
      run, "docker image inspect", "image", {"image", "inspect"}, images.take(), budget,
      decodeImageDetails,
      [](const ImageDetails& image, const std::string& id) { return image.Id.starts_with(id); });
  if (!imageDetails.ok()) return imageDetails.error();
  stack.Images = std::move(imageDetails.value());

  Result<std::vector<NetworkDetails>> networkDetails = inspectAll<NetworkDetails>(
      run, "docker network inspect", "network", {"network", "inspect"}, networks.take(), budget,
      decodeNetworkDetails, [](const NetworkDetails& network, const std::string& key) {
        return network.Name == key || network.Id.starts_with(key);
      });
  if (!networkDetails.ok()) return networkDetails.error();
  // One network asked for by its name and by its ID, by containers that ran and one that did not,
  // is the same network.
  std::unordered_set<std::string> networkIds;
  for (NetworkDetails& network : networkDetails.value()) {
    if (network.Id.empty() || networkIds.insert(network.Id).second)
      stack.Networks.push_back(std::move(network));
  }

  Result<std::vector<VolumeDetails>> volumeDetails = inspectAll<VolumeDetails>(
      run, "docker volume inspect", "volume", {"volume", "inspect"}, volumes.take(), budget,
      decodeVolumeDetails,
      [](const VolumeDetails& volume, const std::string& name) { return volume.Name == name; });
  if (!volumeDetails.ok()) return volumeDetails.error();
  stack.Volumes = std::move(volumeDetails.value());

  if (stack.Engine.Podman) return podman::adaptDetails(stack);
  return {};
}

}  // namespace recompose
