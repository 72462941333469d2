// SPDX-License-Identifier: Apache-2.0
#pragma once
// Recreate mode's compose file: everything needed to bring a compose project back, with its
// networks and volumes declared.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/output_target.h"
#include "inventory/details.h"

namespace recompose {

struct RecreatedFile {
  std::string text;
  // What the file cannot hold for this stack (recreate_notes.h), one line each.
  std::vector<std::string> notes;
};

// The compose file that recreates `stack` from its inspections.
Result<RecreatedFile> recreateCompose(std::string_view stack, const ProjectDetails& details);
// Its text alone.
Result<std::string> recreateComposeText(std::string_view stack, const ProjectDetails& details);

// The compose file that recreates the containers of `details`, each its own service
// under its name, whatever project or labels it has; every network and volume is external.
Result<RecreatedFile> containersCompose(const ProjectDetails& details);

// Writes recreateCompose's text to `target` at once (writeGeneratedFile), and hands back the notes
// in `notes` when not null; errors are worded as exportStackToComposeFile's.
Status exportRecreatedProject(std::string_view stack, const ProjectDetails& details,
                              const OutputTarget& target,
                              std::vector<std::string>* notes = nullptr);

// Writes containersCompose's text as exportRecreatedProject writes a project's.
Status exportContainers(const ProjectDetails& details, const OutputTarget& target,
                        std::vector<std::string>* notes = nullptr);

}  // namespace recompose
