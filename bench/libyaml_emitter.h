// SPDX-License-Identifier: Apache-2.0
#pragma once
// The same document written by libyaml's emitter, as a reference for the writer's throughput.

#include <string>

#include "base/error.h"
#include "yaml/yaml_writer.h"

namespace recompose::bench {

// Emits the tree in its own order (libyaml does not sort keys) with every style left to the
// emitter, non-ASCII text unescaped, an indentation of 2 and a line width of 80.
Result<std::string> emitWithLibyaml(const YamlMapping& root);

}  // namespace recompose::bench
