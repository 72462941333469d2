// SPDX-License-Identifier: Apache-2.0
#include "inventory/stack_inspection.h"

namespace recompose {

Result<StackDetails> inspectStack(const CommandRunner&, std::span<const Container* const>,
                                  const CommandLineBudget&) {
  return Error{"recreate mode is not built yet"};
}

}  // namespace recompose
