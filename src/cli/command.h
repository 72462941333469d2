// SPDX-License-Identifier: Apache-2.0
#pragma once
// The options resolved once into what the run does: its mode and where its file goes.

#include <string>
#include <vector>

#include "base/error.h"
#include "base/output_target.h"
#include "cli/options.h"

namespace recompose {

enum class Mode {
  // the stacks and projects of the running containers
  Listing,
  // -s NAME: the default export of one stack
  Export,
  // -full: the stacks of every state, those a manager knows, the containers outside any stack
  RecreateListing,
  // -full -s NAME: a compose project's file, or on a manager a swarm stack's; the listing tells
  // which
  Recreate,
  // -full NAME...: containers by name, each its own service
  Containers,
  // -full -all -o DIR: the whole host into one folder
  Capture,
};

struct Command {
  Mode mode = Mode::Listing;
  std::string stack;               // Export and Recreate
  std::vector<std::string> names;  // Containers
  OutputTarget output;             // Export, Recreate, Containers; Capture's folder
};

// What `options` ask for. An error is a usage error: its one line, then the usage text.
Result<Command> resolveCommand(const Options& options);

}  // namespace recompose
