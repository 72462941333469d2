// SPDX-License-Identifier: Apache-2.0
#include "export/compose_export.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "compose/generated_file.h"
#include "yaml/yaml_writer.h"

namespace recompose {

namespace {

YamlMapping serviceConfig(const Container& container) {
  YamlMapping service;
  service.push_back({"image", {YamlText{container.Image}}});
  if (!container.Env.empty()) service.push_back({"environment", {YamlList(container.Env)}});
  if (!container.Networks.empty()) service.push_back({"networks", {YamlList(container.Networks)}});
  return service;
}

}  // namespace

Status exportStackToComposeFile(std::string_view stack,
                                std::span<const Container* const> containers,
                                std::string_view outputFile) {
  // A later container with the same name replaces the earlier one's service whole.
  YamlMapping services;
  std::unordered_map<std::string_view, std::size_t> serviceIndex;
  for (const Container* container : containers) {
    auto [slot, isNew] = serviceIndex.try_emplace(container->Name, services.size());
    if (isNew) {
      services.push_back({container->Name, {serviceConfig(*container)}});
    } else {
      services[slot->second].value = {serviceConfig(*container)};
    }
  }
  YamlMapping composeConfig;
  composeConfig.push_back({"services", {std::move(services)}});

  return writeGeneratedFile("stack " + std::string(stack), writeYaml(composeConfig),
                            OutputTarget{std::string(outputFile)});
}

}  // namespace recompose
