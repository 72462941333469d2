// SPDX-License-Identifier: Apache-2.0
#include "swarm/swarm_file.h"

#include <new>
#include <utility>

#include "compose/generated_file.h"
#include "swarm/swarm_parts.h"

namespace recompose {

namespace {

// `docker stack deploy` refuses a file without a version (Debian's 20.10 client reads it as
// 1.0); 3.8 is the last one that it knows.
constexpr std::string_view kVersion = "3.8";

}  // namespace

Result<std::string> swarmFileText(std::string_view stack, const SwarmStackDetails& details) {
  try {
    TextStore store;
    SwarmResources resources(stack, details, store);
    YamlMapping services;
    services.reserve(details.Services.size());
    for (const ServiceDetails& service : details.Services) {
      services.push_back(
          {withoutNamespace(service.Name, stack), {buildSwarmService(service, resources, store)}});
    }
    YamlMapping root;
    root.push_back({"version", {YamlText{kVersion}}});
    root.push_back({"services", {std::move(services)}});
    for (auto [key, entries] :
         {std::pair{"networks", resources.networks()}, std::pair{"volumes", resources.volumes()},
          std::pair{"secrets", resources.secrets()}, std::pair{"configs", resources.configs()}}) {
      if (!entries.empty()) root.push_back({key, {std::move(entries)}});
    }
    // As recreate mode's compose file: a long command stays on one line.
    return writeYaml(root, {.foldPlain = false});
  } catch (const std::bad_alloc&) {
    return Error{"out of memory"};
  }
}

Status exportSwarmFile(std::string_view stack, const SwarmStackDetails& details,
                       const OutputTarget& target) {
  return writeGeneratedFile("stack " + std::string(stack), swarmFileText(stack, details), target);
}

}  // namespace recompose
