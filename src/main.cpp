// SPDX-License-Identifier: Apache-2.0
// recompose: lists the compose projects and swarm stacks running on a Docker host, or writes one
// of them back as a compose file.

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/outcome.h"
#include "capture/capture.h"
#include "cli/command.h"
#include "cli/listing_mode.h"
#include "cli/options.h"
#include "export/export_mode.h"
#include "inventory/engine_info.h"
#include "inventory/host_listing.h"
#include "inventory/project_inspection.h"
#include "platform/console.h"
#include "platform/process.h"
#include "recreate/recreate_mode.h"
#include "swarm/swarm_mode.h"

namespace recompose {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Recreate mode: the engine is asked once for all it sets by itself; stopped containers are
// listed too, and a manager knows every swarm stack whole.
Outcome recreateMode(const Command& command) {
  const CommandLineBudget budget{commandLineLimit(kClientProgram), commandLineCost};
  Result<EngineInfo> engine = askEngineInfo(runCommand);
  if (!engine.ok()) return failure("Error asking the engine: " + engine.error().message);
  if (command.mode == Mode::Containers) {
    return recreateContainers(runCommand, budget, command.names, command.output, engine.value());
  }
  Result<HostListing> host = listHost(runCommand, engine.value());
  if (!host.ok()) return failure(host.error().message);
  if (command.mode == Mode::RecreateListing) return listHostStacks(host.value());
  if (command.mode == Mode::Capture) {
    return captureHost(runCommand, budget, engine.value(), host.value(), command.output.path);
  }
  switch (kindOf(host.value(), command.stack)) {
    case StackKind::SwarmStack:
      return recreateSwarmStack(runCommand, budget, command.stack, command.output);
    case StackKind::ComposeProject:
      return recreateProject(runCommand, budget, command.stack,
                             host.value().stacks.find(command.stack)->second, command.output,
                             engine.value());
    case StackKind::Missing:
      break;
  }
  Outcome missing;
  for (std::string& message : missingStackMessages(host.value(), command.stack))
    missing.fail(std::move(message));
  return missing;
}

Outcome runMode(const Command& command) {
  switch (command.mode) {
    case Mode::Listing:
      return listStacks(runCommand);
    case Mode::Export:
      return exportStack(runCommand, command.stack, command.output.path);
    case Mode::RecreateListing:
    case Mode::Recreate:
    case Mode::Containers:
    case Mode::Capture:
      break;
  }
  return recreateMode(command);
}

// What ended the run, stamped with the local time, as one line of `text`.
void addFatalLine(std::string& text, std::string_view message) {
  text += localTimestamp();
  text += ' ';
  text += message;
  if (!text.ends_with('\n')) text += '\n';
}

// Prints the outcome in its order: each result line in a write of its own; lines for stderr in a
// row in one write, what ended the run stamped with the local time. A result line that cannot be
// written fails the run (a reader that has gone away asked for no more, and is no failure), and
// the results after it are dropped.
int report(const Outcome& outcome) {
  const std::vector<Outcome::Line>& lines = outcome.lines();
  bool failed = outcome.failed();
  bool resultsLost = false;
  for (std::size_t i = 0; i < lines.size();) {
    if (lines[i].stream == Outcome::Stream::Out) {
      const Outcome::Line& line = lines[i++];
      if (resultsLost) continue;
      if (Status written = writeStdoutUnlessClosed(line.text); !written.ok()) {
        std::string text;
        addFatalLine(text,
                     line.doing + ": error writing to standard output: " + written.error().message);
        writeStderr(text);
        failed = resultsLost = true;
      }
      continue;
    }
    std::string text;
    for (; i < lines.size() && lines[i].stream != Outcome::Stream::Out; ++i) {
      if (lines[i].stream == Outcome::Stream::Fatal) {
        addFatalLine(text, lines[i].text);
      } else {
        text += lines[i].text;
      }
    }
    writeStderr(text);
  }
  return failed ? kExitFailure : 0;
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
    Outcome version;
    version.result(versionText(), "Error printing the version");
    return report(version);
  }
  if (const auto* error = std::get_if<OptionError>(&parsed)) {
    writeStderr(error->message + "\n" + usageText(programName));
    return kExitUsage;
  }
  Result<Command> command = resolveCommand(std::get<Options>(parsed));
  if (!command.ok()) {
    writeStderr(command.error().message + "\n" + usageText(programName));
    return kExitUsage;
  }
  return report(runMode(command.value()));
}

}  // namespace
}  // namespace recompose

int main(int argc, char** argv) {
  recompose::initConsole();
  return recompose::run(recompose::commandLineArguments(argc, argv));
}
