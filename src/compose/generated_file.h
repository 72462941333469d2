// SPDX-License-Identifier: Apache-2.0
#pragma once
// The last step of every export: the generated text stored as the output file, or written to
// standard output, each failure worded as the step that failed.

#include <string>
#include <string_view>

#include "base/error.h"
#include "base/output_target.h"

namespace recompose {

// Writes `text`, a file generated for `subject` ("stack web", "the containers"), to `target` at
// once, or reports why it could not be generated or written.
Status writeGeneratedFile(std::string_view subject, const Result<std::string>& text,
                          const OutputTarget& target);

}  // namespace recompose
