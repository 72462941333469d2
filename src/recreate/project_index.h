// SPDX-License-Identifier: Apache-2.0
#pragma once
// A compose project's containers, or containers named by hand, as compose services, and the
// lookups that the builders share: which service a container reference names, each container's
// image, the networks and volumes.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "compose/text_store.h"
#include "inventory/details.h"

namespace recompose {

// What makes a service: a compose project's service label, or, for containers exported by name,
// each container itself.
enum class ServiceKeys { ComposeService, ContainerName };

struct ServiceGroup {
  std::string_view key;               // com.docker.compose.service, else the container's name
  const ContainerDetails* container;  // the replica with the lowest container number
  std::int64_t scale = 1;             // how many replicas run
};

class ProjectIndex {
 public:
  // Views `details`, which must outlive it. Containers of `docker-compose run` are left out, unless
  // every container is its own service, keyed by its name.
  ProjectIndex(std::string_view project, const ProjectDetails& details, TextStore& store,
               ServiceKeys keys = ServiceKeys::ComposeService);

  std::string_view project() const { return project_; }
  // Containers exported by name: no project of their own, so no resource is the project's and
  // nothing of compose's own naming applies.
  bool byName() const { return keys_ == ServiceKeys::ContainerName; }
  const ProjectDetails& details() const { return details_; }
  // Services of the compose label first, then loose containers, each in listing order.
  const std::vector<ServiceGroup>& services() const { return services_; }
  bool hasService(std::string_view key) const;

  // The image a container was created from; an empty record when it was not inspected.
  const ImageDetails& imageOf(const ContainerDetails& container) const;

  // The service of the container that `reference` names (its ID, a unique prefix of the ID, or
  // its name), when that container is one of the services' replicas.
  std::optional<std::string_view> serviceOf(std::string_view reference) const;

  // The project as it begins the names that compose makes for its containers and images: as it
  // is, and as docker-compose 1.x writes it there, without leading "-" and "_".
  std::array<std::string_view, 2> composeProjectNames() const;

  // Whether `name` is compose's own name for a replica of `service`: PROJECT_SERVICE_N
  // (docker-compose 1.x) or PROJECT-SERVICE-N (compose v2).
  bool isComposeContainerName(std::string_view name, std::string_view service) const;

  const NetworkDetails* network(std::string_view nameOrId) const;
  const VolumeDetails* volume(std::string_view name) const;

 private:
  // Each container its own service, under its name.
  void addNamedContainers();
  // compose's services by their label, replicas grouped, then the loose containers.
  void addComposeServices(TextStore& store);

  std::string_view project_;
  const ProjectDetails& details_;
  ServiceKeys keys_;
  std::vector<ServiceGroup> services_;
  std::unordered_map<std::string_view, std::size_t> serviceByKey_;
  std::unordered_map<std::string_view, std::string_view> serviceByContainer_;  // ID and name
  std::unordered_map<std::string_view, const ImageDetails*> images_;
  std::unordered_map<std::string_view, const NetworkDetails*> networks_;  // name and ID
  std::unordered_map<std::string_view, const VolumeDetails*> volumes_;
};

}  // namespace recompose
