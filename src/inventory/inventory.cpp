#include "inventory/inventory.h"

#include <optional>
#include <utility>

#include "inventory/inspection.h"
#include "inventory/listing.h"
#include "platform/process.h"

namespace recompose {

Result<std::vector<Container>> listContainers() {
  Result<std::string> docker = findExecutable("docker");
  if (!docker.ok()) return docker.error();
  std::string out;
  Status run = runProgram(docker.value(), {"ps", "--format", std::string(kListingTemplate)}, out);
  if (!run.ok()) return run.error();

  // Each container is inspected as soon as its line is read, one child at a time.
  std::vector<Container> containers;
  LineReader reader(out);
  while (std::optional<std::string_view> line = reader.next()) {
    std::optional<Container> container = parseListingLine(*line);
    if (!container) continue;
    Result<Inspection> inspection = inspectContainer(container->ID);
    if (!inspection.ok()) return inspection.error();
    container->Env = std::move(inspection.value().Env);
    container->Networks = std::move(inspection.value().Networks);
    containers.push_back(std::move(*container));
  }
  if (Status read = reader.status(); !read.ok()) return read.error();
  return containers;
}

}  // namespace recompose
