// SPDX-License-Identifier: Apache-2.0
#include "compose/recreate_file.h"

#include <new>
#include <string>
#include <utility>

#include "compose/generated_file.h"
#include "compose/project_index.h"
#include "compose/service_builder.h"
#include "compose/text_store.h"
#include "compose/top_level.h"
#include "yaml/yaml_writer.h"

namespace recompose {

namespace {

Result<std::string> composeText(std::string_view stack, const ProjectDetails& details,
                                ServiceKeys keys) {
  try {
    TextStore store;
    const ProjectIndex index(stack, details, store, keys);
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

}  // namespace

Result<std::string> recreateComposeText(std::string_view stack, const ProjectDetails& details) {
  return composeText(stack, details, ServiceKeys::ComposeService);
}

Result<std::string> containersComposeText(const ProjectDetails& details) {
  return composeText({}, details, ServiceKeys::ContainerName);
}

Status exportRecreatedStack(std::string_view stack, const ProjectDetails& details,
                            std::string_view outputFile) {
  return writeRecreatedFile("stack " + std::string(stack), recreateComposeText(stack, details),
                            outputFile);
}

Status exportContainers(const ProjectDetails& details, std::string_view outputFile) {
  return writeRecreatedFile("the containers", containersComposeText(details), outputFile);
}

}  // namespace recompose
