// SPDX-License-Identifier: Apache-2.0
#pragma once
// What a recreated file cannot hold for its stack, as far as the containers tell: the lines that
// recreate mode prints after its success line.

#include <string>
#include <vector>

#include "recreate/project_index.h"

namespace recompose {

// One line each, without its line feed; none when nothing that the containers show was lost.
std::vector<std::string> recreateNotes(const ProjectIndex& index);

}  // namespace recompose
