// SPDX-License-Identifier: Apache-2.0
#include "compose/full_export.h"

#include <new>
#include <utility>

#include "compose/service_builder.h"
#include "compose/stack_index.h"
#include "compose/text_store.h"
#include "compose/top_level.h"
#include "platform/file_output.h"
#include "yaml/yaml_writer.h"

namespace recompose {

Result<std::string> recreateComposeText(std::string_view stack, const StackDetails& details) {
  try {
    TextStore store;
    const StackIndex index(stack, details, store);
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

Status writeGeneratedFile(std::string_view stack, const Result<std::string>& text,
                          std::string_view outputFile) {
  if (!text.ok()) {
    return errorIn("error generating YAML for stack " + std::string(stack), text.error().message);
  }
  if (Status written = writeWholeFile(std::string(outputFile), text.value()); !written.ok()) {
    return errorIn("error writing to file " + std::string(outputFile), written.error().message);
  }
  return {};
}

Status exportRecreatedStack(std::string_view stack, const StackDetails& details,
                            std::string_view outputFile) {
  return writeGeneratedFile(stack, recreateComposeText(stack, details), outputFile);
}

}  // namespace recompose
