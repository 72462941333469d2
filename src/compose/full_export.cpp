// SPDX-License-Identifier: Apache-2.0
#include "compose/full_export.h"

namespace recompose {

Result<std::string> recreateComposeText(std::string_view, const StackDetails&) {
  return Error{"recreate mode is not built yet"};
}

Status exportRecreatedStack(std::string_view, const StackDetails&, std::string_view) {
  return Error{"recreate mode is not built yet"};
}

}  // namespace recompose
