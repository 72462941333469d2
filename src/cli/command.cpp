// SPDX-License-Identifier: Apache-2.0
#include "cli/command.h"

#include <string>
#include <string_view>

namespace recompose {

namespace {

// Recreate mode's name for standard output, where the file can be piped on.
constexpr std::string_view kStandardOutputName = "-";

// Why -all cannot run with the rest of `options`, or empty: it takes the whole host into the
// folder that -o names, and goes with -full alone.
std::string captureConflict(const Options& options) {
  if (!options.full) return "-all goes with -full: recompose -full -all -o DIR";
  if (!options.stackName.empty()) return "-all and -s do not go together: -all takes every stack";
  if (!options.names.empty())
    return "-all and container names do not go together: -all takes every container";
  if (!options.outputGiven || options.outputFile.empty())
    return "-all needs -o DIR: the folder to write the host into";
  if (options.outputFile == kStandardOutputName)
    return "-all writes a folder, not standard output: give -o DIR";
  return {};
}

}  // namespace

Result<Command> resolveCommand(const Options& options) {
  Command command;
  command.stack = options.stackName;
  command.output.path = options.outputFile;
  if (options.all) {
    if (std::string conflict = captureConflict(options); !conflict.empty()) return Error{conflict};
    command.mode = Mode::Capture;
    return command;
  }
  if (!options.full) {
    // Without -full, names after the options are ignored, and "-" is a file like any other.
    command.mode = options.stackName.empty() ? Mode::Listing : Mode::Export;
    return command;
  }
  command.output.standardOutput = options.outputFile == kStandardOutputName;
  if (!options.names.empty()) {
    if (!options.stackName.empty()) {
      return Error{
          "-s and container names do not go together: export a stack or name its containers"};
    }
    command.mode = Mode::Containers;
    command.names = options.names;
    return command;
  }
  command.mode = options.stackName.empty() ? Mode::RecreateListing : Mode::Recreate;
  return command;
}

}  // namespace recompose
