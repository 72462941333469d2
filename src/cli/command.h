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
  Listing,          // the stacks and projects of the running containers
  Export,           // -s NAME: the default export of one stack
  RecreateListing,  // -full: the stacks of every state, those a manager knows, the loose containers
  Recreate,    // -full -s NAME: a compose project's file, or on a manager a swarm stack's file;
               // the listing tells which
  Containers,  // -full NAME...: containers by name, each its own service
};

struct Command {
  Mode mode = Mode::Listing;
  std::string stack;               // Export and Recreate
  std::vector<std::string> names;  // Containers
  OutputTarget output;             // Export, Recreate and Containers
};

// What `options` ask for. An error is a usage error: its one line, then the usage text.
Result<Command> resolveCommand(const Options& options);

}  // namespace recompose
