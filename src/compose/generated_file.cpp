// SPDX-License-Identifier: Apache-2.0
#include "compose/generated_file.h"

#include "platform/console.h"
#include "platform/file_output.h"

namespace recompose {

Status writeGeneratedFile(std::string_view subject, const Result<std::string>& text,
                          const OutputTarget& target) {
  if (!text.ok()) {
    return errorIn("error generating YAML for " + std::string(subject), text.error().message);
  }
  if (target.standardOutput) {
    if (Status written = writeStdoutWhole(text.value()); !written.ok())
      return errorIn("error writing to standard output", written.error().message);
    return {};
  }
  if (Status written = writeWholeFile(target.path, text.value()); !written.ok()) {
    return errorIn("error writing to file " + target.path, written.error().message);
  }
  return {};
}

}  // namespace recompose
