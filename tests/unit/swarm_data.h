// SPDX-License-Identifier: Apache-2.0
#pragma once
// What a real swarm manager answered, captured by tests/data/swarm/capture.sh.

#include <string>
#include <string_view>

#include "test_support.h"

namespace recompose::test_support {

inline std::string swarmCapture(std::string_view name) {
  return readFile(std::string(RECOMPOSE_TEST_DATA_DIR) + "/swarm/" + std::string(name));
}

}  // namespace recompose::test_support
