// SPDX-License-Identifier: Apache-2.0
#include "compose/generated_file.h"

#include "platform/console.h"
#include "platform/file_output.h"

namespace recompose {

Status writeGeneratedFile(std::string_view stack, const Result<std::string>& text,
                          std::string_view outputFile) {
  if (!text.ok()) {
    return errorIn("error generating YAML for stack " + std::string(stack), text.error().message);
  }
  if (Status written = writeWholeFile(std::string(outputFile), text.value()); !written.ok()) {
    return errorIn("error writing to file " + std::string(outputFile), written.error().message);
  }
  return {};
}

Status writeRecreatedFile(std::string_view stack, const Result<std::string>& text,
                          std::string_view outputFile) {
  if (outputFile != kStandardOutputName || !text.ok())
    return writeGeneratedFile(stack, text, outputFile);
  if (Status written = writeStdoutWhole(text.value()); !written.ok())
    return errorIn("error writing to standard output", written.error().message);
  return {};
}

}  // namespace recompose
