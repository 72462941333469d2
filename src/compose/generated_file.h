// SPDX-License-Identifier: Apache-2.0
#pragma once
// The last step of every export: the generated text stored as the output file, each failure
// worded as the step that failed.

#include <string>
#include <string_view>

#include "base/error.h"

namespace recompose {

// Writes `text`, a file generated for `stack`, to `outputFile` at once, or reports why it could
// not be generated or written.
Status writeGeneratedFile(std::string_view stack, const Result<std::string>& text,
                          std::string_view outputFile);

// Recreate mode's output file name for standard output, where the file can be piped on.
inline constexpr std::string_view kStandardOutputName = "-";

// As writeGeneratedFile, but `outputFile` kStandardOutputName writes the text to standard output.
Status writeRecreatedFile(std::string_view stack, const Result<std::string>& text,
                          std::string_view outputFile);

}  // namespace recompose
