// SPDX-License-Identifier: Apache-2.0
// healthcheck: what the container's check changes of its image's.
#include "compose/declarations.h"
#include "recreate/service_parts.h"

namespace recompose {

void addHealthcheck(const ServiceSource& source, MappingBuilder& out) {
  if (!source.container.Healthcheck) return;
  static const HealthConfig kNone;
  addHealthcheckKeys(out, *source.container.Healthcheck,
                     source.image.Healthcheck ? *source.image.Healthcheck : kNone);
}

}  // namespace recompose
