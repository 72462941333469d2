// SPDX-License-Identifier: Apache-2.0
#pragma once
// The whole host in one run: every compose project, every swarm stack (on a manager) and the
// containers outside any stack, each written as its own export writes it, into one folder with the
// script that brings them all back.

#include <string>
#include <string_view>

#include "base/outcome.h"
#include "inventory/details.h"
#include "inventory/host_listing.h"
#include "inventory/inventory.h"
#include "inventory/project_inspection.h"

namespace recompose {

// Captures the host, as `host` lists it and `engine` answered, through `run` into the folder
// `folder`, created if missing (its parent must exist). Every text is made before the first file
// is written, and each file is written whole or not at all; a file whose bytes are already those
// is left untouched. The outcome's result is the line that says what was captured where; its
// notes are each file's notes naming its project, what was skipped and why, and the files of the
// last capture that this one no longer writes.
Outcome captureHost(const CommandRunner& run, const CommandLineBudget& budget,
                    const EngineInfo& engine, const HostListing& host, std::string_view folder);

}  // namespace recompose
