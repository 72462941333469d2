// SPDX-License-Identifier: Apache-2.0
#pragma once
// The line that says an export succeeded: what was exported, and where it went.

#include <span>
#include <string>
#include <string_view>

#include "inventory/details.h"

namespace recompose {

// Where an export's file went: the file named by -o, or, for recreate mode's "-o -", standard
// output. The default mode has no standard output: its "-o -" is a file named "-".
struct ExportTarget {
  std::string_view file;
  bool standardOutput = false;
};

// "docker-compose.yml generated successfully for stack 'NAME' in FILE" and a line feed, or
// "... to standard output". The default mode's line is an interface that scripts read: it keeps
// these words.
std::string stackSuccessLine(std::string_view stack, ExportTarget target);

// The same for containers exported by name, in their order: "for container 'web'", or
// "for containers 'web', 'db'".
std::string containersSuccessLine(std::span<const ContainerDetails> containers,
                                  ExportTarget target);

}  // namespace recompose
