// SPDX-License-Identifier: Apache-2.0
// recompose: lists the compose projects and swarm stacks running on a Docker host, or writes one
// of them back as a compose file.

#include <algorithm>
#include <cstddef>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "capture/capture.h"
#include "cli/options.h"
#include "cli/stacks.h"
#include "compose/compose_export.h"
#include "compose/generated_file.h"
#include "compose/recreate_file.h"
#include "compose/swarm_file.h"
#include "inventory/container_inspection.h"
#include "inventory/engine_info.h"
#include "inventory/inventory.h"
#include "inventory/project_inspection.h"
#include "inventory/swarm_inspection.h"
#include "platform/console.h"
#include "platform/process.h"

namespace recompose {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Reports what ended the run as timestamped lines on stderr, one per message.
int fatal(std::span<const std::string> messages) {
  std::string text;
  for (const std::string& message : messages) {
    text += localTimestamp();
    text += ' ';
    text += message;
    if (!text.ends_with('\n')) text += '\n';
  }
  writeStderr(text);
  return kExitFailure;
}

int fatal(std::string_view message) {
  const std::string line(message);
  return fatal(std::span<const std::string>(&line, 1));
}

// `swarmStacks`: those a manager knows beside the ones that this node's containers show.
// `loose`: the names of containers in no stack, which -full exports by name; listed after the
// stacks, in byte order.
int listingMode(const Stacks& stacks, const std::vector<std::string>& swarmStacks = {},
                const std::set<std::string_view>& loose = {}) {
  std::set<std::string_view> names(swarmStacks.begin(), swarmStacks.end());
  for (const auto& [key, containers] : stacks)
    names.insert(key);
  if (names.empty()) {
    writeStdout("No Docker Compose projects or Docker Swarm stacks found.\n");
  } else {
    writeStdout("Available stacks or Docker Compose projects to export:\n");
    for (const std::string_view name : names)
      writeStdout("- " + std::string(name) + "\n");
  }
  if (!loose.empty()) {
    writeStdout("Containers outside any stack, to export by name:\n");
    for (const std::string_view name : loose)
      writeStdout("- " + std::string(name) + "\n");
  }
  return 0;
}

// The success line: on stdout, or on stderr where the file itself went to stdout (recreate
// mode's "-o -").
void reportSuccess(const std::string& line, std::string_view outputFile, bool recreated) {
  if (recreated && outputFile == kStandardOutputName) {
    writeStderr(line);
  } else {
    writeStdout(line);
  }
}

// What a recreated file cannot hold, one line each on stderr after the success line.
void reportNotes(const std::vector<std::string>& notes) {
  std::string lines;
  for (const std::string& note : notes)
    lines += note + "\n";
  if (!lines.empty()) writeStderr(lines);
}

// Recreate mode for containers named on the command line: one inspection of the names, then
// their images, networks and volumes as for a stack. A swarm task is part of a service that only
// its stack's export can bring back.
int containersMode(const Options& options, const EngineInfo& engine) {
  CommandLineBudget budget{commandLineLimit(kClientProgram), commandLineCost};
  Result<NamedContainers> named = inspectNamedContainers(runCommand, options.names, budget);
  if (!named.ok()) return fatal("Error inspecting containers: " + named.error().message);
  if (!named.value().unknown.empty()) {
    std::vector<std::string> lines;
    for (const std::string& name : named.value().unknown)
      lines.push_back("No such container: " + name);
    return fatal(lines);
  }
  ProjectDetails details;
  details.Containers = std::move(named.value().containers);
  details.Engine = engine;
  for (const ContainerDetails& container : details.Containers) {
    const std::string_view service = labelOf(container.Labels, "com.docker.swarm.service.name");
    if (service.empty()) continue;
    const std::string_view stack = labelOf(container.Labels, kStackNamespaceLabel);
    return fatal("Container " + container.Name + " is a task of the swarm service " +
                 std::string(service) + ": export its stack with -full -s " +
                 (stack.empty() ? std::string("STACK") : std::string(stack)) +
                 " on a manager node");
  }
  if (Status rest = inspectProjectResources(runCommand, details, budget); !rest.ok()) {
    return fatal("Error inspecting containers: " + rest.error().message);
  }
  std::vector<std::string> notes;
  if (Status exported = exportContainers(details, options.outputFile, &notes); !exported.ok()) {
    return fatal("Error exporting containers: " + exported.error().message);
  }
  std::string line = "docker-compose.yml generated successfully for containers ";
  for (std::size_t i = 0; i < details.Containers.size(); ++i) {
    if (i > 0) line += ", ";
    line += "'" + details.Containers[i].Name + "'";
  }
  reportSuccess(line + " in " + options.outputFile + "\n", options.outputFile, true);
  reportNotes(notes);
  return 0;
}

// How an export ended: its fatal line, or the success line.
int reportExport(std::string_view stackName, const Status& exported, const std::string& outputFile,
                 bool recreated = false) {
  if (!exported.ok()) {
    return fatal("Error exporting stack " + std::string(stackName) + ": " +
                 exported.error().message);
  }
  reportSuccess("docker-compose.yml generated successfully for stack '" + std::string(stackName) +
                    "' in " + outputFile + "\n",
                outputFile, recreated);
  return 0;
}

int exportMode(std::string_view stackName, std::span<const Container* const> containers,
               const std::string& outputFile) {
  return reportExport(stackName, exportStackToComposeFile(stackName, containers, outputFile),
                      outputFile);
}

// Recreate mode's export: the stack's batch inspections, then the file built from them. Off a
// manager, a swarm stack's tasks here are only some of it, and its services' definitions are out of
// reach: it is refused.
int recreateMode(std::string_view stackName, std::span<const Container* const> containers,
                 const std::string& outputFile, const EngineInfo& engine) {
  CommandLineBudget budget{commandLineLimit(kClientProgram), commandLineCost};
  Result<ProjectDetails> details = inspectProject(runCommand, containers, budget, engine);
  if (!details.ok()) {
    return fatal("Error inspecting stack " + std::string(stackName) + ": " +
                 details.error().message);
  }
  if (!engine.SwarmManager && isSwarmStack(details.value())) {
    return fatal("Stack " + std::string(stackName) +
                 " is a swarm stack: export it with -full on a manager node");
  }
  std::vector<std::string> notes;
  const int status =
      reportExport(stackName, exportRecreatedStack(stackName, details.value(), outputFile, &notes),
                   outputFile, true);
  reportNotes(notes);
  return status;
}

// A swarm stack's export, from its manager's definitions of the stack's services.
int swarmStackMode(std::string_view stackName, const std::string& outputFile) {
  CommandLineBudget budget{commandLineLimit(kClientProgram), commandLineCost};
  Result<SwarmStackDetails> details = inspectSwarmStack(runCommand, stackName, budget);
  if (!details.ok()) {
    return fatal("Error inspecting stack " + std::string(stackName) + ": " +
                 details.error().message);
  }
  return reportExport(stackName, exportSwarmFile(stackName, details.value(), outputFile),
                      outputFile, true);
}

// The whole host into the folder `folder`.
int captureMode(const std::string& folder) {
  CommandLineBudget budget{commandLineLimit(kClientProgram), commandLineCost};
  Result<CaptureReport> report = captureHost(runCommand, budget, folder);
  if (!report.ok()) return fatal(report.error().message);
  writeStdout(report.value().summary);
  reportNotes(report.value().messages);
  return 0;
}

// Recreate mode: a manager knows every swarm stack whole; elsewhere a swarm stack cannot be
// recreated, since this node runs only some of its tasks. The engine is asked once for all it
// sets by itself; stopped containers are listed too.
int fullMode(const Options& options) {
  Result<EngineInfo> engine = askEngineInfo(runCommand);
  if (!engine.ok()) return fatal("Error asking the engine: " + engine.error().message);
  if (!options.names.empty()) return containersMode(options, engine.value());
  // Only the chosen stack is inspected, later, in batches: the listing alone says which stacks
  // there are.
  Result<std::vector<Container>> containers =
      listContainers(runCommand, Inspections::None, States::Every);
  if (!containers.ok()) {
    return fatal("Error fetching container list: " + containers.error().message);
  }
  Stacks stacks = groupStacks(containers.value());
  std::vector<std::string> swarmStacks;
  if (engine.value().SwarmManager) {
    Result<std::vector<std::string>> listed = listSwarmStacks(runCommand);
    if (!listed.ok()) return fatal("Error fetching stack list: " + listed.error().message);
    swarmStacks = std::move(listed.value());
  }
  if (options.stackName.empty()) {
    return listingMode(stacks, swarmStacks, looseContainers(containers.value()));
  }

  auto stack = stacks.find(options.stackName);
  const bool listedBySwarm =
      std::find(swarmStacks.begin(), swarmStacks.end(), options.stackName) != swarmStacks.end();
  if (stack == stacks.end() && !listedBySwarm) {
    std::vector<std::string> lines{"Stack or project '" + options.stackName + "' not found."};
    const bool isContainer =
        std::any_of(containers.value().begin(), containers.value().end(),
                    [&](const Container& c) { return c.Name == options.stackName; });
    if (isContainer) {
      const std::string argument =
          options.stackName.starts_with('-') ? "-- " + options.stackName : options.stackName;
      lines.push_back("'" + options.stackName + "' is a container: export it by name with -full " +
                      argument);
    }
    return fatal(lines);
  }
  // Only a manager lists swarm stacks.
  if (listedBySwarm) return swarmStackMode(options.stackName, options.outputFile);
  return recreateMode(options.stackName, stack->second, options.outputFile, engine.value());
}

int run(const std::vector<std::string>& args) {
  std::span<const std::string> optionArgs(args);
  std::string_view programName;
  if (!args.empty()) {
    programName = args[0];
    optionArgs = optionArgs.subspan(1);
  }
  ParsedCommandLine parsed = parseOptions(optionArgs);
  if (std::holds_alternative<HelpRequest>(parsed)) {
    writeStderr(usageText(programName));
    return 0;
  }
  if (std::holds_alternative<VersionRequest>(parsed)) {
    writeStdout(versionText());
    return 0;
  }
  if (const auto* error = std::get_if<OptionError>(&parsed)) {
    writeStderr(error->message + "\n" + usageText(programName));
    return kExitUsage;
  }
  const Options& options = std::get<Options>(parsed);
  if (const std::string conflict = conflictOf(options); !conflict.empty()) {
    writeStderr(conflict + "\n" + usageText(programName));
    return kExitUsage;
  }

  if (options.full && options.all) return captureMode(options.outputFile);
  if (options.full) return fullMode(options);
  Result<std::vector<Container>> containers = listContainers(runCommand);
  if (!containers.ok()) {
    return fatal("Error fetching container list: " + containers.error().message);
  }
  Stacks stacks = groupStacks(containers.value());

  if (options.stackName.empty()) return listingMode(stacks);
  auto stack = stacks.find(options.stackName);
  if (stack == stacks.end()) {
    return fatal("Stack or project '" + options.stackName + "' not found.");
  }
  return exportMode(options.stackName, stack->second, options.outputFile);
}

}  // namespace
}  // namespace recompose

int main(int argc, char** argv) {
  recompose::initConsole();
  return recompose::run(recompose::commandLineArguments(argc, argv));
}
