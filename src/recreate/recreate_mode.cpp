// SPDX-License-Identifier: Apache-2.0
#include "recreate/recreate_mode.h"

#include <cstddef>

#include "compose/success_line.h"
#include "inventory/container_inspection.h"
#include "inventory/labels.h"
#include "inventory/stacks.h"
#include "recreate/recreate_file.h"

namespace recompose {

namespace {

// The success line, then what the file cannot hold, one line each on stderr.
Outcome exported(std::string line, const OutputTarget& target, std::string doing,
                 std::vector<std::string> notes) {
  Outcome outcome;
  outcome.result(std::move(line), target, std::move(doing));
  // Notes come without a line end, which is added here.
  for (std::string& note : notes)
    outcome.note(std::move(note) + "\n");
  return outcome;
}

}  // namespace

Outcome recreateProject(const CommandRunner& run, const CommandLineBudget& budget,
                        std::string_view name, std::span<const Container* const> containers,
                        const OutputTarget& target, const EngineInfo& engine) {
  const std::string stack(name);
  // The inspection comes first because the swarm check below reads its details, not the listing in
  // `containers`.
  Result<ProjectDetails> details = inspectProject(run, containers, budget, engine);
  if (!details.ok())
    return failure("Error inspecting stack " + stack + ": " + details.error().message);
  if (!engine.SwarmManager && isSwarmStack(details.value())) {
    return failure("Stack " + stack + " is a swarm stack: export it with -full on a manager node");
  }
  std::vector<std::string> notes;
  // `notes` is filled only when the write succeeds, so a failure reports its error alone.
  if (Status written = exportRecreatedProject(name, details.value(), target, &notes);
      !written.ok()) {
    return failure("Error exporting stack " + stack + ": " + written.error().message);
  }
  return exported(stackSuccessLine(name, target), target, "Error exporting stack " + stack,
                  std::move(notes));
}

// Resolves the names, refuses swarm tasks, then inspects what the containers use and writes the
// file. Each step returns on failure, so nothing is written unless every name was resolved and
// every container accepted.
Outcome recreateContainers(const CommandRunner& run, const CommandLineBudget& budget,
                           const std::vector<std::string>& names, const OutputTarget& target,
                           const EngineInfo& engine) {
  Result<NamedContainers> named = inspectNamedContainers(run, names, budget);
  if (!named.ok()) return failure("Error inspecting containers: " + named.error().message);
  if (!named.value().unknown.empty()) {
    Outcome outcome;
    // Every name that failed is reported, not just the first. sharing[i] belongs to unknown[i]: it
    // is empty when no container matched, and otherwise lists the containers whose IDs begin with
    // that prefix, as in "Ambiguous container ID prefix ab: shared by web, db".
    for (std::size_t i = 0; i < named.value().unknown.size(); ++i) {
      const std::string& name = named.value().unknown[i];
      const std::vector<std::string>& sharing = named.value().sharing[i];
      if (sharing.empty()) {
        outcome.fail("No such container: " + name);
        continue;
      }
      std::string line = "Ambiguous container ID prefix " + name + ": shared by ";
      for (std::size_t j = 0; j < sharing.size(); ++j)
        line += (j > 0 ? ", " : "") + sharing[j];
      outcome.fail(std::move(line));
    }
    return outcome;
  }
  ProjectDetails details;
  // The containers must be in `details` before inspectProjectResources runs, as `details` is all
  // it is given to work from. They are moved, so `named` no longer holds them after this line.
  details.Containers = std::move(named.value().containers);
  details.Engine = engine;
  // Runs before the images, networks and volumes are inspected, so a refusal costs no further
  // commands. The first task found ends the export, even when the other containers are ordinary
  // ones.
  for (const ContainerDetails& container : details.Containers) {
    const std::string_view service = labelOf(container.Labels, swarm_label::kServiceName);
    if (service.empty()) continue;
    // A swarm service can exist without a stack; the message then shows the word STACK where the
    // name would go.
    const std::string_view stack = labelOf(container.Labels, stack_label::kNamespace);
    return failure("Container " + container.Name + " is a task of the swarm service " +
                   std::string(service) + ": export its stack with -full -s " +
                   (stack.empty() ? std::string("STACK") : std::string(stack)) +
                   " on a manager node");
  }
  if (Status rest = inspectProjectResources(run, details, budget); !rest.ok()) {
    return failure("Error inspecting containers: " + rest.error().message);
  }
  std::vector<std::string> notes;
  // The project name plays no part here: exportContainers keys each service by its container's
  // name.
  if (Status written = exportContainers(details, target, &notes); !written.ok()) {
    return failure("Error exporting containers: " + written.error().message);
  }
  // details.Containers is still needed here, for the success line, so the export takes `details`
  // by const reference and leaves it whole.
  return exported(containersSuccessLine(details.Containers, target), target,
                  "Error exporting containers", std::move(notes));
}

}  // namespace recompose
