// SPDX-License-Identifier: Apache-2.0
#include "cli/command.h"

namespace recompose {

namespace {

// Recreate mode's name for standard output, where the file can be piped on.
constexpr std::string_view kStandardOutputName = "-";

}  // namespace

Result<Command> resolveCommand(const Options& options) {
  Command command;
  command.stack = options.stackName;
  command.output.path = options.outputFile;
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
