// SPDX-License-Identifier: Apache-2.0
#pragma once
// The file's top-level networks, volumes and secrets: the key each one goes by, and its
// declaration.
// Those the project created (their compose labels name this stack) are declared under their own
// compose key with their settings; every other one is external, under its name.

#include <deque>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "compose/text_store.h"
#include "recreate/project_index.h"
#include "yaml/yaml_writer.h"

namespace recompose {

class TopLevel {
 public:
  TopLevel(const ProjectIndex& index, TextStore& store);

  // The key of the network that `nameOrId` names, which is declared from now on.
  std::string_view useNetwork(std::string_view nameOrId);
  // Whether `key` is the project's network "default", which compose gives a service that names
  // no network; it needs declaring only when it has settings.
  bool isImplicitDefault(std::string_view key) const;
  // The key of the named volume `name`, which is declared from now on.
  std::string_view useVolume(std::string_view name);

  // Declares the file secret `name` (fileSecretName), unless mounts of two files have that
  // name: then it returns false, and each such mount stays a bind.
  bool useFileSecret(std::string_view name);

  // The declarations of what was used; empty when nothing was.
  YamlMapping networks();
  YamlMapping volumes();
  YamlMapping secrets();

 private:
  struct Resource {
    std::string_view key;
    std::string_view name;
    const NetworkDetails* network = nullptr;
    const VolumeDetails* volume = nullptr;
    bool project = false;  // created by this stack's compose project
    bool used = false;
  };
  using Table = std::unordered_map<std::string_view, Resource*>;  // by name (and network ID)

  // `wanted`, or when another resource has it (or it is not a valid key) a free key made from it.
  std::string_view freeKey(std::unordered_set<std::string_view>& keys, std::string_view wanted);
  Resource& external(Table& table, std::unordered_set<std::string_view>& keys,
                     std::string_view name);
  YamlMapping declare(std::deque<Resource>& resources, bool networks);
  YamlMapping networkSettings(const Resource& resource);
  YamlMapping volumeSettings(const Resource& resource);

  const ProjectIndex& index_;
  TextStore& store_;
  std::deque<Resource> networkList_;
  std::deque<Resource> volumeList_;
  Table networkTable_;
  Table volumeTable_;
  std::unordered_set<std::string_view> networkKeys_;
  std::unordered_set<std::string_view> volumeKeys_;
  struct FileSecret {
    std::string_view file;
    bool ambiguous = false;  // mounts of other files have this name too
    bool used = false;
  };
  std::map<std::string_view, FileSecret> fileSecrets_;  // by name
};

// The name NAME of docker-compose 1.x's mount of a file secret, a read-only bind of the file on
// /run/secrets/NAME with no other option, whose short form gives the same mount back; empty for
// any other mount.
std::string_view fileSecretName(const MountRequest& mount);

}  // namespace recompose
