// SPDX-License-Identifier: Apache-2.0
#include "inventory/swarm_inspection.h"

#include <utility>

#include "inventory/batch_inspection.h"
#include "inventory/details_decoding.h"
#include "inventory/listing.h"
#include "inventory/swarm_decoding.h"

namespace recompose {

namespace {

// The non-empty lines of a client's plain output.
Result<std::vector<std::string>> outputLines(std::string_view command, const std::string& out) {
  std::vector<std::string> lines;
  LineReader reader(out);
  while (std::optional<std::string_view> line = reader.next()) {
    if (!line->empty()) lines.emplace_back(*line);
  }
  if (Status read = reader.status(); !read.ok()) return errorIn(command, read.error().message);
  return lines;
}

}  // namespace

Result<std::vector<std::string>> listSwarmStacks(const CommandRunner& run) {
  constexpr std::string_view kCommand = "docker stack ls";
  std::string out;
  if (Status ran = run(kClientProgram, {"stack", "ls", "--format", "{{.Name}}"}, out); !ran.ok())
    return errorIn(kCommand, ran.error().message);
  return outputLines(kCommand, out);
}

Result<SwarmStackDetails> inspectSwarmStack(const CommandRunner& run, std::string_view stack,
                                            const CommandLineBudget& budget) {
  constexpr std::string_view kList = "docker service ls";
  std::string out;
  const std::string filter =
      "label=" + std::string(stack_label::kNamespace) + "=" + std::string(stack);
  if (Status ran = run(kClientProgram, {"service", "ls", "--filter", filter, "-q"}, out); !ran.ok())
    return errorIn(kList, ran.error().message);
  Result<std::vector<std::string>> ids = outputLines(kList, out);
  if (!ids.ok()) return ids.error();
  if (ids.value().empty())
    return errorIn(kList, "stack " + std::string(stack) + " has no services");

  SwarmStackDetails details;
  // `service ls -q` prints short IDs.
  Result<std::vector<ServiceDetails>> services = batch_inspection::inspectAll<ServiceDetails>(
      run, "docker service inspect", "service", {"service", "inspect"}, std::move(ids.value()),
      budget, decodeServiceDetails,
      [](const ServiceDetails& service, const std::string& id) {
        return service.Id.starts_with(id);
      },
      " (was a service of the stack removed since it was listed?)");
  if (!services.ok()) return services.error();
  details.Services = std::move(services.value());

  batch_inspection::FirstSeen networks;
  for (const ServiceDetails& service : details.Services) {
    for (const ServiceNetwork& network : service.Networks)
      networks.add(network.Target);
  }
  Result<std::vector<NetworkDetails>> networkDetails = batch_inspection::inspectAll<NetworkDetails>(
      run, "docker network inspect", "network", {"network", "inspect"}, networks.take(), budget,
      decodeNetworkDetails,
      [](const NetworkDetails& network, const std::string& id) { return network.Id == id; });
  if (!networkDetails.ok()) return networkDetails.error();
  details.Networks = std::move(networkDetails.value());
  return details;
}

}  // namespace recompose
