// SPDX-License-Identifier: Apache-2.0
#include "recreate/service_builder.h"

#include "recreate/service_parts.h"

namespace recompose {

// Wraps the group, its container, the image and the index in one ServiceSource and hands it to a
// function for each topic. All of them add to the same builder, so the call order is the order of
// the keys. group.container is dereferenced unchecked and must not be null.
YamlMapping buildService(const ServiceGroup& group, const ProjectIndex& index, TopLevel& top,
                         TextStore& store) {
  const ContainerDetails& container = *group.container;
  const ServiceSource source{group, container, index.imageOf(container), index, top};
  MappingBuilder out(store);
  // compose names replicas itself; a name of one's own cannot be scaled.
  if (group.scale == 1 && !index.isComposeContainerName(container.Name, group.key)) {
    out.text("container_name", container.Name);
  }
  if (group.scale > 1) out.integer("scale", group.scale);
  addProcessKeys(source, out);
  addHealthcheck(source, out);
  addPorts(source, out);
  addVolumes(source, out);
  addNetworking(source, out);
  addHostKeys(source, out);
  addLimits(source, out);
  addDependsOn(source, out);
  return out.take();
}

}  // namespace recompose
