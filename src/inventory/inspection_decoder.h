// SPDX-License-Identifier: Apache-2.0
#pragma once
// The two halves of decodeInspection, reachable on their own so that tests can hold the fast one
// to the general one. Not for use elsewhere: decodeInspection chooses between them.

#include <optional>
#include <string_view>

#include "inventory/inspection.h"

namespace recompose::inspection_decoder {

// Reads only the plain layout: the client's output as its template prints it, with every text in
// printable ASCII and free of escapes. Empty for any other output, which then goes to decodeAny.
std::optional<Inspection> decodePlain(std::string_view output);

// Reads any output, through the program's JSON reader; errors name the container.
Result<Inspection> decodeAny(std::string_view containerID, std::string_view output);

}  // namespace recompose::inspection_decoder
