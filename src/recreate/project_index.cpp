// SPDX-License-Identifier: Apache-2.0
#include "recreate/project_index.h"

#include <charconv>
#include <limits>
#include <string>

#include "inventory/labels.h"

namespace recompose {
namespace {

// The container number, or the largest value when it has none: such a container is a replica's
// representative only when no numbered one exists.
std::int64_t containerNumber(const ContainerDetails& container) {
  const std::string_view text = labelOf(container.Labels, compose_label::kContainerNumber);
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The end check refuses trailing text: for "2a" from_chars yields 2 but stops at the "a", and
  // the container then ranks with those that have no number.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return number;
}

bool isDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

// The maps and services_ keep views and pointers into `details`, and project_ is a view too, so
// both must stay in place and unchanged while the index is used. keys_ is set before the body
// runs, as byName() reads it.
ProjectIndex::ProjectIndex(std::string_view project, const ProjectDetails& details,
                           TextStore& store, ServiceKeys keys)
    : project_(project), details_(details), keys_(keys) {
  if (byName()) {
    addNamedContainers();
  } else {
    addComposeServices(store);
  }
  for (const ImageDetails& image : details.Images)
    images_.emplace(image.Id, &image);
  // Name and ID share one map, so either finds the network. emplace keeps an entry that is already
  // there: on a clash the network listed first wins.
  for (const NetworkDetails& network : details.Networks) {
    networks_.emplace(network.Name, &network);
    networks_.emplace(network.Id, &network);
  }
  for (const VolumeDetails& volume : details.Volumes)
    volumes_.emplace(volume.Name, &volume);
}

void ProjectIndex::addNamedContainers() {
  // Container names are unique on a host, and so are these keys.
  for (const ContainerDetails& container : details_.Containers) {
    if (!serviceByKey_.emplace(container.Name, services_.size()).second) continue;
    services_.push_back({container.Name, &container, 1});
    serviceByContainer_.emplace(container.Id, container.Name);
    serviceByContainer_.emplace(container.Name, container.Name);
  }
}

void ProjectIndex::addComposeServices(TextStore& store) {
  // Services first, so that a loose container named like one is the one that moves aside.
  std::vector<std::int64_t> numbers;
  for (const bool labelled : {true, false}) {
    for (const ContainerDetails& container : details_.Containers) {
      // A container skipped here gets no entry in serviceByContainer_ either, so serviceOf finds
      // nothing for it.
      if (labelOf(container.Labels, compose_label::kOneoff) == "True") continue;
      const std::string_view service = labelOf(container.Labels, compose_label::kService);
      if (service.empty() == labelled) continue;
      std::string_view key = labelled ? service : std::string_view(container.Name);
      auto found = serviceByKey_.find(key);
      // Only a loose container runs this loop: named "web" beside a service "web", it tries
      // "web_2", then "web_3", until a key is free, so it never joins another group. The key goes
      // through the store because services_ and the maps keep only a view of it.
      for (int n = 2; !labelled && found != serviceByKey_.end(); ++n) {
        key = store.key(container.Name + "_" + std::to_string(n));
        found = serviceByKey_.find(key);
      }
      const std::int64_t number = containerNumber(container);
      if (found == serviceByKey_.end()) {
        serviceByKey_.emplace(key, services_.size());
        services_.push_back({key, &container, 1});
        numbers.push_back(number);
      } else {
        ServiceGroup& group = services_[found->second];
        ++group.scale;
        // `numbers` runs parallel to services_. Replicas listed as 3, 1, 2 leave number 1 as the
        // representative, with scale 3; on equal numbers the one listed first stays.
        if (number < numbers[found->second]) {
          group.container = &container;
          numbers[found->second] = number;
        }
      }
      serviceByContainer_.emplace(container.Id, key);
      serviceByContainer_.emplace(container.Name, key);
    }
  }
}

bool ProjectIndex::hasService(std::string_view key) const {
  return serviceByKey_.contains(key);
}

const ImageDetails& ProjectIndex::imageOf(const ContainerDetails& container) const {
  // Static, so that the reference returned for an unknown image stays valid after the call.
  static const ImageDetails kNone;
  const auto found = images_.find(container.Image);
  return found == images_.end() ? kNone : *found->second;
}

std::optional<std::string_view> ProjectIndex::serviceOf(std::string_view reference) const {
  // An empty text is a prefix of every ID and would match them all below.
  if (reference.empty()) return std::nullopt;
  // An exact ID or name comes before any prefix, so a container named "ab" is found even when
  // another's ID begins with "ab".
  if (const auto found = serviceByContainer_.find(reference); found != serviceByContainer_.end()) {
    return found->second;
  }
  std::optional<std::string_view> match;
  for (const ContainerDetails& container : details_.Containers) {
    if (!container.Id.starts_with(reference)) continue;
    const auto found = serviceByContainer_.find(container.Id);
    if (found == serviceByContainer_.end()) continue;
    // A prefix shared by replicas of one service still names that service; shared by two services,
    // it names none.
    if (match && *match != found->second) return std::nullopt;
    match = found->second;
  }
  return match;
}

std::array<std::string_view, 2> ProjectIndex::composeProjectNames() const {
  std::string_view stripped = project_;
  while (!stripped.empty() && (stripped.front() == '-' || stripped.front() == '_'))
    stripped.remove_prefix(1);
  return {project_, stripped};
}

bool ProjectIndex::isComposeContainerName(std::string_view name, std::string_view service) const {
  if (byName()) return false;
  for (const std::string_view project : composeProjectNames()) {
    for (const char separator : {'_', '-'}) {
      // Leaves room for both separators and at least one digit, which keeps the index reads below
      // in range. "app-web-12" has 10 characters, more than 3 + 3 + 2, and its rest "web-12" ends
      // in digits. Both separators must be the same: "app_web-1" is refused.
      if (name.size() <= project.size() + service.size() + 2) continue;
      if (!name.starts_with(project) || name[project.size()] != separator) continue;
      const std::string_view rest = name.substr(project.size() + 1);
      if (!rest.starts_with(service) || rest[service.size()] != separator) continue;
      if (isDigits(rest.substr(service.size() + 1))) return true;
    }
  }
  return false;
}

const NetworkDetails* ProjectIndex::network(std::string_view nameOrId) const {
  const auto found = networks_.find(nameOrId);
  return found == networks_.end() ? nullptr : found->second;
}

const VolumeDetails* ProjectIndex::volume(std::string_view name) const {
  const auto found = volumes_.find(name);
  return found == volumes_.end() ? nullptr : found->second;
}

}  // namespace recompose
