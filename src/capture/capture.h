// SPDX-License-Identifier: Apache-2.0
#pragma once
// The whole host in one run: every compose project, every swarm stack (on a manager) and the
// containers outside any stack, each written as its own export writes it, into one folder with the
// script that brings them all back.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "inventory/inventory.h"
#include "inventory/project_inspection.h"

namespace recompose {

struct CaptureReport {
  std::string summary;  // the success line, with its line feed
  // For standard error, one line each without its line feed: each file's notes naming its
  // project, what was skipped and why, and the files of the last capture that this one no longer
  // writes.
  std::vector<std::string> messages;
};

// Captures the host through `run` into the folder `folder`, created if missing (its parent must
// exist). Every text is made before the first file is written, and each file is written whole
// or not at all; a file whose bytes are already those is left untouched.
Result<CaptureReport> captureHost(const CommandRunner& run, const CommandLineBudget& budget,
                                  std::string_view folder);

}  // namespace recompose
