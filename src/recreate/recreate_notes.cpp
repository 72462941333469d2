// SPDX-License-Identifier: Apache-2.0
#include "recreate/recreate_notes.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "inventory/labels.h"
#include "recreate/setting_fates.h"
#include "recreate/start_order.h"

namespace recompose {
namespace {

bool isComposeService(const ServiceGroup& group) {
  return group.container->Labels.contains(compose_label::kService);
}

// compose v2 labels every container with its service's dependencies, an empty text for none;
// docker-compose 1.x records none. Where two services of compose's came back, an order between
// them may be missing.
bool startOrderUnknown(const ProjectIndex& index) {
  const std::vector<ServiceGroup>& services = index.services();
  const auto composeServices = std::count_if(services.begin(), services.end(), isComposeService);
  return composeServices >= 2 &&
         std::any_of(services.begin(), services.end(), [](const ServiceGroup& group) {
           return isComposeService(group) &&
                  !group.container->Labels.contains(compose_label::kDependsOn);
         });
}

// Whether `image` is the name that compose gives the image it builds for a service without an
// image of its own: PROJECT_SERVICE (docker-compose 1.x) or PROJECT-SERVICE (compose v2).
bool isComposeBuiltImage(const ProjectIndex& index, std::string_view image,
                         std::string_view service) {
  if (image.ends_with(":latest")) image.remove_suffix(7);
  for (const std::string_view project : index.composeProjectNames()) {
    if (image.size() == project.size() + 1 + service.size() && image.starts_with(project) &&
        (image[project.size()] == '_' || image[project.size()] == '-') &&
        image.ends_with(service)) {
      return true;
    }
  }
  return false;
}

// "a, b", in byte order.
std::string joined(std::vector<std::string_view>& names) {
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string_view name : names)
    out += (out.empty() ? "" : ", ") + std::string(name);
  return out;
}

// A note per setting of the table of fates that no key took, for the services that hold it;
// services that lose it alike share a line.
void addLostSettings(const ProjectIndex& index, std::vector<std::string>& notes) {
  for (const SettingFate& row : settingFates()) {
    if (row.lost == nullptr) continue;
    std::vector<std::pair<std::string, std::vector<std::string_view>>> lost;  // text, services
    for (const ServiceGroup& group : index.services()) {
      std::string text = row.lost(*group.container, index.details().Engine);
      if (text.empty()) continue;
      const auto same = std::find_if(lost.begin(), lost.end(),
                                     [&](const auto& entry) { return entry.first == text; });
      if (same == lost.end()) {
        lost.push_back({std::move(text), {group.key}});
      } else {
        same->second.push_back(group.key);
      }
    }
    for (auto& [text, services] : lost) {
      const char* subject = index.byName() ? (services.size() == 1 ? "container " : "containers ")
                                           : (services.size() == 1 ? "service " : "services ");
      notes.push_back("Note: " + std::string(subject) + joined(services) + ": " + text);
    }
  }
}

// What podman keeps to itself, so that no export through it can bring it back.
void addPodmanNotes(const ProjectIndex& index, std::vector<std::string>& notes) {
  const auto onNetworks = [](const ContainerDetails& container) {
    return std::any_of(container.Networks.begin(), container.Networks.end(),
                       [](const Endpoint& endpoint) { return endpoint.Name != "podman"; });
  };
  const std::vector<ContainerDetails>& containers = index.details().Containers;
  if (std::any_of(containers.begin(), containers.end(), onNetworks)) {
    notes.emplace_back(
        "Note: podman shows no difference between an address asked for and one it assigned: up "
        "from the file lets podman assign every address");
  }
  notes.emplace_back(
      "Note: podman does not show sysctls, domainname, mac_address, a volume's nocopy, a "
      "network's ip_range or the log options: the file holds none of them");
}

}  // namespace

std::vector<std::string> recreateNotes(const ProjectIndex& index) {
  std::vector<std::string> notes;
  // Containers named on the command line were made by hand: the file's order is the one their
  // settings need, and no build of compose's stands behind them.
  if (!index.byName() && startOrderUnknown(index)) {
    notes.emplace_back(
        "Note: the start order was not recorded by the tool that made this project: add "
        "depends_on by hand where a service needs another first");
  }
  for (std::string& note : fixedAddressOrder(index).notes)
    notes.push_back(std::move(note));
  // compose has no key for a container's state: `up` starts every service.
  std::vector<std::string_view> stopped;
  for (const ContainerDetails& container : index.details().Containers) {
    if (container.Running != false) continue;
    const std::optional<std::string_view> service = index.serviceOf(container.Id);
    if (service && std::find(stopped.begin(), stopped.end(), *service) == stopped.end()) {
      stopped.push_back(*service);
    }
  }
  if (!stopped.empty() && index.byName()) {
    notes.push_back(stopped.size() == 1 ? "Note: container " + joined(stopped) +
                                              " is not running: up from the file starts it"
                                        : "Note: containers " + joined(stopped) +
                                              " are not running: up from the file starts them");
  } else if (!stopped.empty()) {
    notes.push_back(stopped.size() == 1
                        ? "Note: service " + joined(stopped) +
                              " has containers that are not running: up from the file starts them"
                        : "Note: services " + joined(stopped) +
                              " have containers that are not running: up from the file starts "
                              "them");
  }
  std::vector<std::string_view> built;
  for (const ServiceGroup& group : index.services()) {
    const ContainerDetails& container = *group.container;
    const std::string_view image =
        container.ConfigImage.empty() ? container.Image : container.ConfigImage;
    if (!index.byName() && isComposeService(group) &&
        isComposeBuiltImage(index, image, group.key)) {
      built.push_back(group.key);
    }
  }
  // A network that lost compose's labels (made again by hand) is declared external; the
  // project's own file still names it, so its `down` removes it.
  std::vector<std::string_view> remade;
  if (!index.byName()) {
    for (const NetworkDetails& network : index.details().Networks) {
      if (!labelOf(network.Labels, compose_label::kProject).empty()) continue;
      const std::array<std::string_view, 2> projects = index.composeProjectNames();
      const bool composeName = std::any_of(projects.begin(), projects.end(), [&](auto project) {
        return network.Name.size() > project.size() + 1 && network.Name.starts_with(project) &&
               network.Name[project.size()] == '_';
      });
      if (composeName) remade.push_back(network.Name);
    }
  }
  std::sort(remade.begin(), remade.end());
  for (const std::string_view name : remade) {
    notes.push_back("Note: network " + std::string(name) +
                    " is declared external, as it has no compose labels, yet "
                    "compose would name a network of the project so: a down with the project's "
                    "own file removes it, and up from this file then needs it created again");
  }
  if (built.size() == 1) {
    notes.push_back("Note: service " + joined(built) +
                    " was built by compose: its build: section did not come back, only its "
                    "image");
  } else if (!built.empty()) {
    notes.push_back("Note: services " + joined(built) +
                    " were built by compose: their build: sections did not come back, only "
                    "their images");
  }
  addLostSettings(index, notes);
  if (index.details().Engine.Podman) addPodmanNotes(index, notes);
  return notes;
}

}  // namespace recompose
