// SPDX-License-Identifier: Apache-2.0
#pragma once
// The last step of every export: the generated text stored as the output file, or written to
// standard output, each failure worded as the step that failed; and the line that says so.

#include <string>
#include <string_view>

#include "base/error.h"
#include "base/output_target.h"

namespace recompose {

// Writes `text`, a file generated for `subject` ("stack web", "the containers"), to `target` at
// once, or reports why it could not be generated or written.
Status writeGeneratedFile(std::string_view subject, const Result<std::string>& text,
                          const OutputTarget& target);

// The success line of an export: "docker-compose.yml generated successfully for SUBJECT in PATH"
// and a line feed, where `subject` is "stack 'web'" or "containers 'a', 'b'".
std::string generatedLine(std::string_view subject, std::string_view path);

}  // namespace recompose
