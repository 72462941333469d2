// SPDX-License-Identifier: Apache-2.0
#include "recreate/recreate_file.h"

#include <new>
#include <string>
#include <utility>

#include "compose/generated_file.h"
#include "compose/text_store.h"
#include "recreate/project_index.h"
#include "recreate/recreate_notes.h"
#include "recreate/service_builder.h"
#include "recreate/top_level.h"
#include "yaml/yaml_writer.h"

namespace recompose {

namespace {

// Turns inspected containers into compose YAML with its notes, and writes that to an output
// target. Both kinds of export, a project's and that of containers named by hand, share one path
// and differ only in the project name and in what keys a service. The index is built first, each
// of its groups becomes a service, and the top-level blocks follow; the export functions then pass
// the result, or its error, to the file writer. The text store is declared before the index and
// the builders that use it, so it outlives them.
Result<RecreatedFile> composeFile(std::string_view stack, const ProjectDetails& details,
                                  ServiceKeys keys) {
  try {
    TextStore store;
    const ProjectIndex index(stack, details, store, keys);
    TopLevel top(index, store);
    YamlMapping services;
    services.reserve(index.services().size());
    // buildService is handed `top`, so the top-level blocks are asked for only after this loop,
    // when every service has been built.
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
    if (YamlMapping secrets = top.secrets(); !secrets.empty()) {
      root.push_back({"secrets", {std::move(secrets)}});
    }
    // A long command stays on one line, as its reader expects it.
    Result<std::string> text = writeYaml(root, {.foldPlain = false});
    if (!text.ok()) return text.error();
    return RecreatedFile{std::move(text.value()), recreateNotes(index)};
  } catch (const std::bad_alloc&) {
    return Error{"out of memory"};
  }
}

// Writes a generated file and, once it is written, hands back its notes.
Status writeRecreated(std::string_view subject, Result<RecreatedFile> file,
                      const OutputTarget& target, std::vector<std::string>* notes) {
  // Only the text is moved out, so the notes are still in `file` for the step after the write. An
  // error goes on to writeGeneratedFile in place of the text.
  Result<std::string> text = file.ok() ? Result<std::string>(std::move(file.value().text))
                                       : Result<std::string>(file.error());
  Status written = writeGeneratedFile(subject, text, target);
  // On a failed write the caller's `notes` stay as they were. file.value() is read here on the
  // strength of a successful write, which must therefore imply that `file` held a value.
  if (written.ok() && notes != nullptr) *notes = std::move(file.value().notes);
  return written;
}

}  // namespace

Result<RecreatedFile> recreateCompose(std::string_view stack, const ProjectDetails& details) {
  return composeFile(stack, details, ServiceKeys::ComposeService);
}

Result<RecreatedFile> containersCompose(const ProjectDetails& details) {
  // The project name is empty because containers keyed by name belong to no project.
  return composeFile({}, details, ServiceKeys::ContainerName);
}

Result<std::string> recreateComposeText(std::string_view stack, const ProjectDetails& details) {
  Result<RecreatedFile> file = recreateCompose(stack, details);
  if (!file.ok()) return file.error();
  return std::move(file.value().text);
}

Status exportRecreatedProject(std::string_view stack, const ProjectDetails& details,
                              const OutputTarget& target, std::vector<std::string>* notes) {
  return writeRecreated("stack " + std::string(stack), recreateCompose(stack, details), target,
                        notes);
}

Status exportContainers(const ProjectDetails& details, const OutputTarget& target,
                        std::vector<std::string>* notes) {
  return writeRecreated("the containers", containersCompose(details), target, notes);
}

}  // namespace recompose
