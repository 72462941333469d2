// SPDX-License-Identifier: Apache-2.0
#pragma once
// The compose file of one stack.

#include <span>
#include <string_view>

#include "base/error.h"
#include "inventory/inventory.h"

namespace recompose {

// Writes the stack's containers as the compose file `outputFile`: one service per distinct name.
Status exportStackToComposeFile(std::string_view stack,
                                std::span<const Container* const> containers,
                                std::string_view outputFile);

}  // namespace recompose
