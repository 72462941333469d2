// SPDX-License-Identifier: Apache-2.0
#pragma once
// The builders of a stack file's parts: its services' keys, their deploy keys, and the top-level
// networks, volumes, secrets and configs that the services use.

#include <deque>
#include <string_view>
#include <unordered_map>

#include "compose/mapping_builder.h"
#include "compose/text_store.h"
#include "inventory/swarm_details.h"
#include "yaml/yaml_writer.h"

namespace recompose {

// `name` less the stack's "NAMESPACE_" in front: what the stack file calls it, so that a deploy
// under the same name gives it its name again.
std::string_view withoutNamespace(std::string_view name, std::string_view stack);

// Whether a label is one that `docker stack deploy` sets itself.
bool isStackLabel(std::string_view key);

// The top level's declarations, each made when a service first uses it. What the stack created
// is declared under its key with its settings; every other network or volume, and every secret
// and config (their contents cannot be read back), is external under its own name.
class SwarmResources {
 public:
  SwarmResources(std::string_view stack, const SwarmStackDetails& details, TextStore& store);

  std::string_view stack() const { return stack_; }
  // The key of the network with this ID; empty for one the manager did not describe.
  std::string_view useNetwork(std::string_view id);
  // The key of a volume mount's source, from the mount's own options when the stack created it.
  std::string_view useVolume(const MountRequest& mount);
  std::string_view useSecret(std::string_view name);
  std::string_view useConfig(std::string_view name);

  YamlMapping networks() { return take(networks_); }
  YamlMapping volumes() { return take(volumes_); }
  YamlMapping secrets() { return take(secrets_); }
  YamlMapping configs() { return take(configs_); }

 private:
  struct Declarations {
    std::unordered_map<std::string_view, std::string_view> keys;  // by name or ID
    YamlMapping entries;
  };
  std::string_view use(Declarations& table, std::string_view name, bool created,
                       const auto& settings);
  static YamlMapping take(Declarations& table) { return std::move(table.entries); }

  std::string_view stack_;
  TextStore& store_;
  std::unordered_map<std::string_view, const NetworkDetails*> networkById_;
  Declarations networks_, volumes_, secrets_, configs_;
};

// `deploy:`: mode, replicas, labels, placement, resources, restart, update and rollback, endpoint.
void addDeployKeys(const ServiceDetails& service, MappingBuilder& out);

// One service of the file.
YamlMapping buildSwarmService(const ServiceDetails& service, SwarmResources& resources,
                              TextStore& store);

}  // namespace recompose
