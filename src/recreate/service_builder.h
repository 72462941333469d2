// SPDX-License-Identifier: Apache-2.0
#pragma once
// One service of the recreated file, from the replica that represents it. Each key is written
// only where the container differs from its image and from what the engine and compose do
// unasked.

#include "compose/text_store.h"
#include "recreate/project_index.h"
#include "recreate/top_level.h"
#include "yaml/yaml_writer.h"

namespace recompose {

YamlMapping buildService(const ServiceGroup& group, const ProjectIndex& index, TopLevel& top,
                         TextStore& store);

}  // namespace recompose
