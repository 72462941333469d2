// SPDX-License-Identifier: Apache-2.0
// The orchestration of the inventory: one listing, then, unless the caller asks for none, one
// inspection per accepted line.

#include "inventory/inventory.h"

#include <optional>
#include <utility>

#include "inventory/inspection.h"
#include "inventory/listing.h"

namespace recompose {

Result<Inspection> inspectContainer(const CommandRunner& run, std::string_view containerID) {
  std::string out;
  Status ran =
      run(kClientProgram,
          {"inspect", "--format", std::string(kInspectionTemplate), std::string(containerID)}, out);
  if (!ran.ok()) return ran.error();
  return decodeInspection(containerID, out);
}

Result<std::vector<Container>> listContainers(const CommandRunner& run, Inspections inspections,
                                              States states, ListingForm form) {
  const std::string_view listing =
      form == ListingForm::Podman ? kPodmanListingTemplate : kListingTemplate;
  std::vector<std::string> args{"ps", "--format", std::string(listing)};
  if (states == States::Every) args.insert(args.begin() + 1, "-a");
  std::string out;
  Status ran = run(kClientProgram, args, out);
  if (!ran.ok()) return ran.error();

  // Each container is inspected as soon as its line is read, one child at a time.
  std::vector<Container> containers;
  LineReader reader(out);
  while (std::optional<std::string_view> line = reader.next()) {
    std::optional<Container> container = parseListingLine(*line);
    if (!container) continue;
    if (inspections == Inspections::None) {
      containers.push_back(std::move(*container));
      continue;
    }
    Result<Inspection> inspection = inspectContainer(run, container->ID);
    if (!inspection.ok()) return inspection.error();
    container->Env = std::move(inspection.value().Env);
    container->Networks = std::move(inspection.value().Networks);
    containers.push_back(std::move(*container));
  }
  if (Status read = reader.status(); !read.ok()) return read.error();
  return containers;
}

}  // namespace recompose
