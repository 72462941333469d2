// SPDX-License-Identifier: Apache-2.0
#pragma once
// Where a generated file goes, decided once from the command line.

#include <string>

namespace recompose {

struct OutputTarget {
  std::string path;  // the -o value, as given; what the success line names
  // Recreate mode's "-o -": the file goes to standard output, to be piped on, and the success
  // line to standard error. The default export writes a file named "-".
  bool standardOutput = false;
};

}  // namespace recompose
