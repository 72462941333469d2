// SPDX-License-Identifier: Apache-2.0
#pragma once
// The elements of a JSON array, found without parsing them: the full inspections print one array
// of many large objects, and each is parsed on its own, so that only one of them is ever held as a
// document.

#include <string_view>
#include <vector>

#include "base/error.h"

namespace recompose {

// The texts of the elements of the one JSON array that `text` holds, blanks around them left out.
// Only strings and nesting are followed here; each element is still to be parsed, and that parse
// finds whatever else is wrong, so that a text is JSON exactly when the array splits and every
// element parses. Errors are reasons without context: "output is not JSON", or "output is not a
// JSON array" for a text that begins as another JSON value.
Result<std::vector<std::string_view>> splitJsonArray(std::string_view text);

}  // namespace recompose
