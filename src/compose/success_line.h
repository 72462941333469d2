// SPDX-License-Identifier: Apache-2.0
#pragma once
// The line that says an export succeeded: what was exported, and where it went.

#include <span>
#include <string>
#include <string_view>

#include "base/output_target.h"
#include "inventory/details.h"

namespace recompose {

// "docker-compose.yml generated successfully for stack 'NAME' in FILE" and a line feed, or, where
// the file went to standard output (recreate mode's "-o -"), "... to standard output". The
// default mode's line is an interface that scripts read: it keeps these words.
std::string stackSuccessLine(std::string_view stack, const OutputTarget& target);

// The same for containers exported by name, in their order: "for container 'web'", or
// "for containers 'web', 'db'".
std::string containersSuccessLine(std::span<const ContainerDetails> containers,
                                  const OutputTarget& target);

}  // namespace recompose
