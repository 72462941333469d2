// SPDX-License-Identifier: Apache-2.0
// recompose: lists the compose projects and swarm stacks running on a Docker host, or writes one
// of them back as a compose file.

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/options.h"
#include "cli/stacks.h"
#include "compose/compose_export.h"
#include "compose/full_export.h"
#include "inventory/inventory.h"
#include "inventory/stack_inspection.h"
#include "platform/console.h"
#include "platform/process.h"

namespace recompose {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Reports what ended the run as one timestamped line on stderr.
int fatal(std::string_view message) {
  std::string line = localTimestamp();
  line += ' ';
  line += message;
  if (!line.ends_with('\n')) line += '\n';
  writeStderr(line);
  return kExitFailure;
}

int listingMode(const Stacks& stacks) {
  if (stacks.empty()) {
    writeStdout("No Docker Compose projects or Docker Swarm stacks found.\n");
    return 0;
  }
  writeStdout("Available stacks or Docker Compose projects to export:\n");
  for (const auto& [key, containers] : stacks)
    writeStdout("- " + key + "\n");
  return 0;
}

int exportMode(std::string_view stackName, std::span<const Container* const> containers,
               const std::string& outputFile) {
  if (Status exported = exportStackToComposeFile(stackName, containers, outputFile);
      !exported.ok()) {
    return fatal("Error exporting stack " + std::string(stackName) + ": " +
                 exported.error().message);
  }
  writeStdout("docker-compose.yml generated successfully for stack '" + std::string(stackName) +
              "' in " + outputFile + "\n");
  return 0;
}

// Recreate mode's export: the stack's batch inspections, then the file built from them.
int recreateMode(std::string_view stackName, std::span<const Container* const> containers,
                 const std::string& outputFile) {
  CommandLineBudget budget{commandLineLimit(kClientProgram), commandLineCost};
  Result<StackDetails> details = inspectStack(runCommand, containers, budget);
  if (!details.ok()) {
    return fatal("Error inspecting stack " + std::string(stackName) + ": " +
                 details.error().message);
  }
  if (Status exported = exportRecreatedStack(stackName, details.value(), outputFile);
      !exported.ok()) {
    return fatal("Error exporting stack " + std::string(stackName) + ": " +
                 exported.error().message);
  }
  writeStdout("docker-compose.yml generated successfully for stack '" + std::string(stackName) +
              "' in " + outputFile + "\n");
  return 0;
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

  // Recreate mode inspects only the chosen stack, later, in batches: the listing alone says
  // which stacks there are.
  Result<std::vector<Container>> containers =
      listContainers(runCommand, options.full ? Inspections::None : Inspections::EachContainer);
  if (!containers.ok()) {
    return fatal("Error fetching container list: " + containers.error().message);
  }
  Stacks stacks = groupStacks(containers.value());

  if (options.stackName.empty()) return listingMode(stacks);
  auto stack = stacks.find(options.stackName);
  if (stack == stacks.end()) {
    return fatal("Stack or project '" + options.stackName + "' not found.");
  }
  if (options.full) return recreateMode(options.stackName, stack->second, options.outputFile);
  return exportMode(options.stackName, stack->second, options.outputFile);
}

}  // namespace
}  // namespace recompose

int main(int argc, char** argv) {
  recompose::initConsole();
  return recompose::run(recompose::commandLineArguments(argc, argv));
}
