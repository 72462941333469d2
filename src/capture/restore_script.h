// SPDX-License-Identifier: Apache-2.0
#pragma once
// The captured host's restore file: a POSIX shell script that reads as the list of steps that
// bring the host back on an empty engine.

#include <string>
#include <vector>

#include "inventory/details.h"

namespace recompose {

// One compose file of the folder and how it comes up.
struct RestoredProject {
  std::string name;  // the project name it comes up as
  std::string file;  // its path in the folder, "/" between the parts
  bool anyRunning = false;
  std::vector<std::string> stopped;  // the names of its containers that were not running
};

struct RestoredStack {
  std::string name;
  std::string file;
};

struct RestorePlan {
  std::vector<NetworkDetails> networks;   // those that no file of the folder creates
  std::vector<VolumeDetails> volumes;     // likewise
  std::vector<AddressPool> enginePools;   // the engine's default pools: their subnets are left out
  std::vector<RestoredProject> projects;  // in an order that works
  std::vector<RestoredStack> stacks;
  // Every named volume the folder's containers use, and the projects that use it, as
  // "NAME (used by a, b)": their data is not in the folder.
  std::vector<std::string> volumesWithData;
};

// The script's text.
std::string restoreScript(const RestorePlan& plan);

// `text` as one word of a POSIX shell: as it is where no byte of it means anything to the shell,
// else in single quotes.
std::string shellWord(std::string_view text);

}  // namespace recompose
