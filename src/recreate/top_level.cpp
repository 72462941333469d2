// SPDX-License-Identifier: Apache-2.0
#include "recreate/top_level.h"

#include <algorithm>
#include <string>
#include <vector>

#include "compose/declarations.h"
#include "compose/engine_defaults.h"
#include "compose/mapping_builder.h"
#include "inventory/labels.h"

namespace recompose {
namespace {

// Assigns keys to networks, volumes and file secrets, and builds their declarations in two phases.
// The constructor registers what the inspection lists; the use calls then mark entries, adding an
// external one for an unknown network or volume. networks(), volumes() and secrets() emit only
// marked entries, so they must come after the use calls. The tables point into deques, whose
// elements stay in place as more are appended at the end. Keys and names are views, so the project
// details and the text store must outlive this object.
bool isKeyCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

// compose takes network and volume keys of these characters only.
bool isValidKey(std::string_view key) {
  // all_of is true for an empty range, so the empty key needs its own check.
  return !key.empty() && std::all_of(key.begin(), key.end(), isKeyCharacter);
}

// Replaces each invalid byte with "_", so "my net" becomes "my_net", and an empty name becomes
// "_". The result is valid but may already be taken; freeKey deals with that.
std::string validKeyFrom(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (!isKeyCharacter(c)) c = '_';
  }
  return key.empty() ? std::string("_") : key;
}

bool isComposeOwn(std::string_view key) {
  return compose_label::isComposeLabel(key);
}

}  // namespace

// The project's own resources are registered before the external ones, so they keep their compose
// keys and an external one that wants the same key is renamed.
TopLevel::TopLevel(const ProjectIndex& index, TextStore& store) : index_(index), store_(store) {
  const ProjectDetails& details = index.details();
  // Containers exported by name belong to no project: whatever they use is external.
  const auto isProjects = [&index](const TextMap& labels) {
    return !index.byName() && labelOf(labels, compose_label::kProject) == index.project();
  };
  for (const NetworkDetails& network : details.Networks) {
    const std::string_view key = labelOf(network.Labels, compose_label::kNetwork);
    // A network skipped here for its labels or a key already taken is not lost: the name-ordered
    // pass below registers it as external.
    if (!isProjects(network.Labels) || !isValidKey(key) || networkKeys_.contains(key) ||
        networkTable_.contains(network.Name)) {
      continue;
    }
    // The key was just checked to be valid and free, so freeKey returns it unchanged and only
    // records it as taken.
    networkList_.push_back({freeKey(networkKeys_, key), network.Name, &network, nullptr, true});
    networkTable_.emplace(network.Name, &networkList_.back());
    // Endpoints may refer to a network by name or by ID, so both lead to the same entry.
    networkTable_.emplace(network.Id, &networkList_.back());
  }
  for (const VolumeDetails& volume : details.Volumes) {
    const std::string_view key = labelOf(volume.Labels, compose_label::kVolume);
    if (!isProjects(volume.Labels) || !isValidKey(key) || volumeKeys_.contains(key) ||
        volumeTable_.contains(volume.Name)) {
      continue;
    }
    volumeList_.push_back({freeKey(volumeKeys_, key), volume.Name, nullptr, &volume, true});
    volumeTable_.emplace(volume.Name, &volumeList_.back());
  }
  // The others in name order, so that their keys do not depend on the order of use.
  std::vector<const NetworkDetails*> networks;
  for (const NetworkDetails& network : details.Networks)
    networks.push_back(&network);
  std::sort(networks.begin(), networks.end(),
            [](const auto* a, const auto* b) { return a->Name < b->Name; });
  for (const NetworkDetails* network : networks) {
    // Skips the project's networks registered above, and a further network of a name already seen.
    if (networkTable_.contains(network->Name)) continue;
    Resource& resource = external(networkTable_, networkKeys_, network->Name);
    resource.network = network;
    networkTable_.emplace(network->Id, &resource);
  }
  std::vector<const VolumeDetails*> volumes;
  for (const VolumeDetails& volume : details.Volumes)
    volumes.push_back(&volume);
  std::sort(volumes.begin(), volumes.end(),
            [](const auto* a, const auto* b) { return a->Name < b->Name; });
  for (const VolumeDetails* volume : volumes) {
    if (volumeTable_.contains(volume->Name)) continue;
    external(volumeTable_, volumeKeys_, volume->Name).volume = volume;
  }
  // A name that two files have is no secret of either, whichever service comes first.
  for (const ServiceGroup& group : index.services()) {
    for (const MountRequest& mount : group.container->Mounts) {
      const std::string_view name = fileSecretName(mount);
      if (name.empty()) continue;
      // emplace keeps the first file for a name and returns that entry either way. Two services
      // mounting the same source share one secret; a different source under the same name marks it
      // ambiguous for both.
      const auto [found, added] = fileSecrets_.emplace(name, FileSecret{mount.Source});
      if (!added && found->second.file != mount.Source) found->second.ambiguous = true;
    }
  }
}

// If "db" is taken, the candidates are "db_external", then "db_external2", and so on until one is
// free. An invalid name is first cleaned, and gets a suffix only if the cleaned form is taken as
// well.
std::string_view TopLevel::freeKey(std::unordered_set<std::string_view>& keys,
                                   std::string_view wanted) {
  std::string_view key = wanted;
  if (!isValidKey(key) || keys.contains(key)) {
    const std::string base = validKeyFrom(wanted);
    std::string candidate = base;
    for (int n = 1; keys.contains(candidate); ++n)
      candidate = base + "_external" + (n > 1 ? std::to_string(n) : std::string());
    // The candidate is a local string, so its text moves into the store before a view of it is
    // kept.
    key = store_.key(std::move(candidate));
  }
  keys.insert(key);
  return key;
}

TopLevel::Resource& TopLevel::external(Table& table, std::unordered_set<std::string_view>& keys,
                                       std::string_view name) {
  // The table's address selects the list, so `table` must be one of this object's two members, not
  // a copy.
  std::deque<Resource>& list = &table == &networkTable_ ? networkList_ : volumeList_;
  Resource& resource = list.emplace_back();
  resource.key = freeKey(keys, name);
  // Only a view of the name is kept, here and as the table key, so the caller's text must live as
  // long as this object.
  resource.name = name;
  table.emplace(name, &resource);
  return resource;
}

// A reference not in the table becomes an external network with the given text as its name; a
// second use finds that same entry.
std::string_view TopLevel::useNetwork(std::string_view nameOrId) {
  auto found = networkTable_.find(nameOrId);
  Resource& resource = found != networkTable_.end()
                           ? *found->second
                           : external(networkTable_, networkKeys_, nameOrId);
  resource.used = true;
  return resource.key;
}

bool TopLevel::isImplicitDefault(std::string_view key) const {
  if (key != "default") return false;
  const auto found = std::find_if(networkList_.begin(), networkList_.end(),
                                  [key](const Resource& resource) { return resource.key == key; });
  // An external network can also hold the key "default", but it must be declared, so only the
  // project's own counts.
  return found != networkList_.end() && found->project;
}

std::string_view TopLevel::useVolume(std::string_view name) {
  auto found = volumeTable_.find(name);
  Resource& resource =
      found != volumeTable_.end() ? *found->second : external(volumeTable_, volumeKeys_, name);
  resource.used = true;
  return resource.key;
}

YamlMapping TopLevel::networks() {
  return declare(networkList_, true);
}

YamlMapping TopLevel::volumes() {
  return declare(volumeList_, false);
}

// Entries come out in list order: the project's own, then the listed externals by name, then those
// added on first use.
YamlMapping TopLevel::declare(std::deque<Resource>& resources, bool networks) {
  YamlMapping out;
  for (const Resource& resource : resources) {
    if (!resource.used) continue;
    // External resources get no settings. Returning to the loop here also keeps them from
    // networkSettings and volumeSettings, which dereference the details pointer that the
    // constructor sets for each project resource.
    if (!resource.project) {
      out.push_back({resource.key, {externalDeclaration(store_, resource.name).take()}});
      continue;
    }
    YamlMapping settings = networks ? networkSettings(resource) : volumeSettings(resource);
    if (networks && settings.empty() && isImplicitDefault(resource.key)) continue;
    out.push_back({resource.key, {std::move(settings)}});
  }
  return out;
}

YamlMapping TopLevel::networkSettings(const Resource& resource) {
  const NetworkDetails& network = *resource.network;
  MappingBuilder out(store_);
  // For project "shop" and key "back" compose itself forms "shop_back", so the name is written
  // only when it differs from that.
  if (network.Name != std::string(index_.project()) + "_" + std::string(resource.key)) {
    out.text("name", network.Name);
  }
  if (!network.Driver.empty() && network.Driver != "bridge") out.text("driver", network.Driver);
  const std::vector<AddressPool>& enginePools = index_.details().Engine.DefaultAddressPools;
  // The engine takes a fixed address only on a subnet that was asked for: one there proves it,
  // and the gateway recorded beside it.
  const bool fixedAddress = std::any_of(
      index_.details().Containers.begin(), index_.details().Containers.end(),
      [&](const ContainerDetails& container) {
        return std::any_of(
            container.Networks.begin(), container.Networks.end(), [&](const Endpoint& endpoint) {
              return (endpoint.NetworkID == network.Id || endpoint.Name == network.Name) &&
                     (!endpoint.IPv4Address.empty() || !endpoint.IPv6Address.empty());
            });
      });
  addDriverSettings(
      out, network,
      [&](const IpamPool& pool) {
        // Once a fixed address is found this answers false for every pool, even one that matches
        // the engine's own address pools.
        return !fixedAddress && engine_default::isEngineAssignedPool(pool, enginePools);
      },
      fixedAddress);

  if (network.Internal) out.boolean("internal", true);
  if (network.EnableIPv6) out.boolean("enable_ipv6", true);
  // docker-compose 1.x makes every network attachable; compose v2 makes none so unasked.
  const bool attachableByDefault =
      !labelOf(network.Labels, compose_label::kVersion).starts_with("2");
  // Under a 1.x label an attachable network writes nothing and any other writes false; under a 2.x
  // label it is the reverse, and only an attachable one is written, as true.
  if (network.Attachable != attachableByDefault) out.boolean("attachable", network.Attachable);
  keptLabels(out, network.Labels, isComposeOwn);
  return out.take();
}

YamlMapping TopLevel::volumeSettings(const Resource& resource) {
  const VolumeDetails& volume = *resource.volume;
  MappingBuilder out(store_);
  // docker-compose 1.x strips leading "-" and "_" from the project in volume names.
  std::string_view project = index_.project();
  // For project "-shop" and key "data" the expected name is therefore "shop_data", and a volume of
  // that name needs no name setting.
  while (!project.empty() && (project.front() == '-' || project.front() == '_'))
    project.remove_prefix(1);
  if (volume.Name != std::string(project) + "_" + std::string(resource.key)) {
    out.text("name", volume.Name);
  }
  if (!volume.Driver.empty() && volume.Driver != "local") out.text("driver", volume.Driver);
  out.textMap("driver_opts", volume.Options);
  keptLabels(out, volume.Labels, isComposeOwn);
  return out.take();
}

std::string_view fileSecretName(const MountRequest& mount) {
  constexpr std::string_view kSecrets = "/run/secrets/";
  if (mount.Type != "bind" || !mount.ReadOnly || mount.Source.empty() ||
      !mount.Consistency.empty() || !mount.BindPropagation.empty() || mount.BindCreateHostPath ||
      !std::string_view(mount.Target).starts_with(kSecrets)) {
    return {};
  }
  // "/run/secrets/db_pass" gives "db_pass". A target that is just the directory leaves an empty
  // name, and "/run/secrets/a/b" leaves one with a slash; isValidKey refuses both. The result is a
  // view into mount.Target.
  const std::string_view name = std::string_view(mount.Target).substr(kSecrets.size());
  // compose takes secret names of the key characters only.
  return isValidKey(name) ? name : std::string_view();
}

// Only names that the constructor collected from the services' mounts can succeed. On false
// nothing is marked, so secrets() will not declare the name.
bool TopLevel::useFileSecret(std::string_view name) {
  const auto found = fileSecrets_.find(name);
  if (found == fileSecrets_.end() || found->second.ambiguous) return false;
  found->second.used = true;
  return true;
}

YamlMapping TopLevel::secrets() {
  YamlMapping out;
  // The map is ordered by name, so the output does not depend on which service used a secret
  // first.
  for (const auto& [name, secret] : fileSecrets_) {
    if (!secret.used) continue;
    MappingBuilder declaration(store_);
    declaration.text("file", secret.file);
    out.push_back({name, {declaration.take()}});
  }
  return out;
}

}  // namespace recompose
