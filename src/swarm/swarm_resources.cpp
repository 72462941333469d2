// SPDX-License-Identifier: Apache-2.0
// What a swarm stack's services use beside themselves: its networks, volumes, secrets and configs,
// each declared once, as the stack created it or as external.
#include "compose/declarations.h"
#include "inventory/labels.h"
#include "swarm/swarm_defaults.h"
#include "swarm/swarm_parts.h"

namespace recompose {

namespace {}  // namespace

// Collects the networks, volumes, secrets and configs that services refer to, and answers with the
// key each is declared under. The four lookups go through use(), which declares a name at its
// first use and afterwards answers from the table, so entries keep the order of first use. A
// network or volume whose namespace label is this stack is declared with its settings under its
// shortened name. Services must be built before the tables are taken, since taking moves the
// entries out.
std::string_view withoutNamespace(std::string_view name, std::string_view stack) {
  // With the stack "shop", "shop_web" becomes "web", while "shop_" and "shopping_web" stay whole.
  // The size check keeps the key from becoming empty and the index in range.
  if (name.size() > stack.size() + 1 && name.starts_with(stack) && name[stack.size()] == '_')
    name.remove_prefix(stack.size() + 1);
  return name;
}

bool isStackLabel(std::string_view key) {
  return key.starts_with(stack_label::kPrefix);
}

SwarmResources::SwarmResources(std::string_view stack, const SwarmStackDetails& details,
                               TextStore& store)
    : stack_(stack), store_(store) {
  // The map points into details.Networks, so details must outlive this object and its networks
  // must not move. If an ID came twice, emplace would keep the first.
  for (const NetworkDetails& network : details.Networks)
    networkById_.emplace(network.Id, &network);
}

std::string_view SwarmResources::use(Declarations& table, std::string_view name, bool created,
                                     const auto& settings) {
  if (const auto found = table.keys.find(name); found != table.keys.end()) return found->second;
  const std::string_view key = created ? withoutNamespace(name, stack_) : name;
  table.keys.emplace(name, key);
  if (created) {
    MappingBuilder declaration(store_);
    settings(declaration);
    table.entries.push_back({key, {declaration.take()}});
  } else {
    table.entries.push_back({key, {externalDeclaration(store_, name).take()}});
  }
  return key;
}

std::string_view SwarmResources::useNetwork(std::string_view id) {
  const auto found = networkById_.find(id);
  if (found == networkById_.end()) return {};
  const NetworkDetails& network = *found->second;
  // A network of another stack carries a different namespace, so it becomes external here.
  const bool created = labelOf(network.Labels, stack_label::kNamespace) == stack_;
  const std::string_view key =
      use(networks_, network.Name, created, [&network](MappingBuilder& out) {
        if (network.Driver != swarm_default::kNetworkDriver) out.text("driver", network.Driver);
        addDriverSettings(out, network, swarm_default::isAssignedPool);
        if (network.Internal) out.boolean("internal", true);
        if (network.Attachable) out.boolean("attachable", true);
        if (network.EnableIPv6) out.boolean("enable_ipv6", true);
        keptLabels(out, network.Labels, isStackLabel);
      });
  networks_.keys.emplace(id, key);
  return key;
}

std::string_view SwarmResources::useVolume(const MountRequest& mount) {
  const bool created = labelOf(mount.VolumeLabels, stack_label::kNamespace) == stack_;
  // The first mount of a source decides the declaration: a later mount of the same volume gets the
  // key back and its own driver, options and labels are not looked at.
  return use(volumes_, mount.Source, created, [&mount](MappingBuilder& out) {
    // An empty driver and "local" are told apart in the definition, so the file keeps which it was.
    if (!mount.VolumeDriver.empty()) out.text("driver", mount.VolumeDriver);
    out.textMap("driver_opts", mount.VolumeDriverOptions);
    keptLabels(out, mount.VolumeLabels, isStackLabel);
  });
}

std::string_view SwarmResources::useSecret(std::string_view name) {
  // With created false, use() never calls the settings, so the empty lambda only fills the
  // parameter.
  return use(secrets_, name, false, [](MappingBuilder&) {});
}

std::string_view SwarmResources::useConfig(std::string_view name) {
  return use(configs_, name, false, [](MappingBuilder&) {});
}

}  // namespace recompose
