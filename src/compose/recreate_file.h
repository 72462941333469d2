// SPDX-License-Identifier: Apache-2.0
#pragma once
// Recreate mode's compose file: everything needed to bring a compose project back, with its
// networks and volumes declared.

#include <string>
#include <string_view>

#include "base/error.h"
#include "inventory/details.h"

namespace recompose {

// The text of the compose file that recreates `stack` from its inspections.
Result<std::string> recreateComposeText(std::string_view stack, const ProjectDetails& details);

// The text of the compose file that recreates the containers of `details`, each its own service
// under its name, whatever project or labels it has; every network and volume is external.
Result<std::string> containersComposeText(const ProjectDetails& details);

// Writes recreateComposeText's text to `outputFile` at once, or to standard output for "-"
// (writeRecreatedFile); errors are worded as exportStackToComposeFile's.
Status exportRecreatedStack(std::string_view stack, const ProjectDetails& details,
                            std::string_view outputFile);

// Writes containersComposeText to `outputFile` at once, or to standard output for "-".
Status exportContainers(const ProjectDetails& details, std::string_view outputFile);

}  // namespace recompose
