// SPDX-License-Identifier: Apache-2.0
#include "compose/recreate_file.h"

#include <new>
#include <utility>

#include "compose/generated_file.h"
#include "compose/project_index.h"
#include "compose/service_builder.h"
#include "compose/text_store.h"
#include "compose/top_level.h"
#include "yaml/yaml_writer.h"

namespace recompose {

Result<std::string> recreateComposeText(std::string_view stack, const ProjectDetails& details) {
  try {
    TextStore store;
    const ProjectIndex index(stack, details, store);
    TopLevel top(index, store);
    YamlMapping services;
    services.reserve(index.services().size());
    for (const ServiceGroup& group : index.services())
      services.push_back({group.key, {buildService(group, index, top, store)}});
    YamlMapping root;
    root.push_back({"services", {std::move(services)}});
    if (YamlMapping networks = top.networks(); !networks.empty()) {
      root.push_back({"networks", {std::move(networks)}});
    }
    if (YamlMapping volumes = top.volumes(); !volumes.empty()) {
      root.push_back({"volumes", {std::move(volumes)}});
    }
    return writeYaml(root);
  } catch (const std::bad_alloc&) {
    return Error{"out of memory"};
  }
}

Status exportRecreatedStack(std::string_view stack, const ProjectDetails& details,
                            std::string_view outputFile) {
  return writeRecreatedFile(stack, recreateComposeText(stack, details), outputFile);
}

}  // namespace recompose
