// SPDX-License-Identifier: Apache-2.0
#include "inventory/stack_inspection.h"

#include <cstddef>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "inventory/details_decoding.h"

namespace recompose {

namespace {

constexpr std::string_view kClient = "docker";

// The networks that every engine has and no compose file declares.
bool isPredefinedNetwork(std::string_view name) {
  return name == "bridge" || name == "host" || name == "none";
}

// Whether a container shares another's network stack or has none of its own: its endpoints, if
// it shows any, are not its own.
bool hasOwnNetworks(const ContainerDetails& container) {
  const std::string& mode = container.NetworkMode;
  return !mode.starts_with("container:") && mode != "host" && mode != "none";
}

// The arguments after `fixed` that each command takes, in order: as many as fit the budget, and
// always at least one.
std::vector<std::vector<std::string>> batches(const std::vector<std::string>& fixed,
                                              std::vector<std::string> arguments,
                                              const CommandLineBudget& budget) {
  std::vector<std::vector<std::string>> commands;
  if (budget.limit == 0 || !budget.cost) {
    commands.push_back(fixed);
    commands.back().insert(commands.back().end(), std::make_move_iterator(arguments.begin()),
                           std::make_move_iterator(arguments.end()));
    return commands;
  }
  std::size_t fixedCost = 0;
  for (const std::string& argument : fixed)
    fixedCost += budget.cost(argument);
  std::size_t used = 0;
  for (std::string& argument : arguments) {
    const std::size_t cost = budget.cost(argument);
    if (commands.empty() || (commands.back().size() > fixed.size() && used + cost > budget.limit)) {
      commands.push_back(fixed);
      used = fixedCost;
    }
    used += cost;
    commands.back().push_back(std::move(argument));
  }
  return commands;
}

// One inspection of `arguments`, run in the batches that the budget needs, each answer decoded by
// decode(output, number of its first element) and held to what was asked: one record per
// argument, in order, each the one that matches(record, argument) accepts.
template <typename Record, typename Decode, typename Matches>
Result<std::vector<Record>> inspectAll(const CommandRunner& run, std::string_view command,
                                       std::string_view noun, const std::vector<std::string>& fixed,
                                       std::vector<std::string> arguments,
                                       const CommandLineBudget& budget, Decode decode,
                                       Matches matches, std::string_view failureHint = {}) {
  std::vector<Record> records;
  if (arguments.empty()) return records;
  records.reserve(arguments.size());
  for (const std::vector<std::string>& args : batches(fixed, std::move(arguments), budget)) {
    std::string out;
    if (Status ran = run(kClient, args, out); !ran.ok()) {
      std::string reason = ran.error().message;
      if (!failureHint.empty() && reason.starts_with("exit status")) reason += failureHint;
      return errorIn(command, reason);
    }
    const std::size_t first = records.size() + 1;
    Result<std::vector<Record>> decoded = decode(out, first);
    out = std::string();  // the output is all read: its room goes before the next batch's
    if (!decoded.ok()) return decoded.error();
    const std::size_t asked = args.size() - fixed.size();
    if (decoded.value().size() != asked) {
      return errorIn(command, std::to_string(asked) + " " + std::string(noun) + "s asked for, " +
                                  std::to_string(decoded.value().size()) + " answered");
    }
    for (std::size_t i = 0; i < asked; ++i) {
      const std::string& argument = args[fixed.size() + i];
      if (!matches(decoded.value()[i], argument)) {
        return errorIn(command, std::string(noun) + " " + std::to_string(first + i) +
                                    " of the answer is not " + argument + ", as asked");
      }
      records.push_back(std::move(decoded.value()[i]));
    }
  }
  return records;
}

// Texts, each kept once, in the order first met; an empty one is no argument.
class FirstSeen {
 public:
  void add(const std::string& value) {
    if (!value.empty() && seen_.insert(value).second) values_.push_back(value);
  }
  std::vector<std::string> take() { return std::move(values_); }

 private:
  std::unordered_set<std::string> seen_;
  std::vector<std::string> values_;
};

}  // namespace

Result<StackDetails> inspectStack(const CommandRunner& run,
                                  std::span<const Container* const> containers,
                                  const CommandLineBudget& budget) {
  StackDetails stack;

  std::vector<std::string> ids;
  ids.reserve(containers.size());
  for (const Container* container : containers)
    ids.push_back(container->ID);
  // A container that is gone since the listing makes the client fail: the likely cause is named.
  Result<std::vector<ContainerDetails>> details = inspectAll<ContainerDetails>(
      run, "docker inspect", "container", {"inspect"}, std::move(ids), budget,
      decodeContainerDetails,
      [](const ContainerDetails& c, const std::string& id) { return c.Id.starts_with(id); },
      " (has a container of the stack been removed since it was listed?)");
  if (!details.ok()) return details.error();
  stack.Containers = std::move(details.value());

  FirstSeen images, networks, volumes;
  for (const ContainerDetails& container : stack.Containers) {
    images.add(container.Image);
    if (hasOwnNetworks(container)) {
      for (const Endpoint& endpoint : container.Networks) {
        if (isPredefinedNetwork(endpoint.Name)) continue;
        // A container that never ran has no network IDs yet, only the names.
        networks.add(endpoint.NetworkID.empty() ? endpoint.Name : endpoint.NetworkID);
      }
    }
    for (const MountPoint& mount : container.MountPoints) {
      if (mount.Type == "volume" && !mount.Name.empty() && !isAnonymousVolumeName(mount.Name))
        volumes.add(mount.Name);
    }
  }

  Result<std::vector<ImageDetails>> imageDetails = inspectAll<ImageDetails>(
      run, "docker image inspect", "image", {"image", "inspect"}, images.take(), budget,
      decodeImageDetails,
      [](const ImageDetails& image, const std::string& id) { return image.Id.starts_with(id); });
  if (!imageDetails.ok()) return imageDetails.error();
  stack.Images = std::move(imageDetails.value());

  Result<std::vector<NetworkDetails>> networkDetails = inspectAll<NetworkDetails>(
      run, "docker network inspect", "network", {"network", "inspect"}, networks.take(), budget,
      decodeNetworkDetails, [](const NetworkDetails& network, const std::string& key) {
        return network.Name == key || network.Id.starts_with(key);
      });
  if (!networkDetails.ok()) return networkDetails.error();
  // One network asked for by its name and by its ID, by containers that ran and one that did not,
  // is the same network.
  std::unordered_set<std::string> networkIds;
  for (NetworkDetails& network : networkDetails.value()) {
    if (network.Id.empty() || networkIds.insert(network.Id).second)
      stack.Networks.push_back(std::move(network));
  }

  Result<std::vector<VolumeDetails>> volumeDetails = inspectAll<VolumeDetails>(
      run, "docker volume inspect", "volume", {"volume", "inspect"}, volumes.take(), budget,
      decodeVolumeDetails,
      [](const VolumeDetails& volume, const std::string& name) { return volume.Name == name; });
  if (!volumeDetails.ok()) return volumeDetails.error();
  stack.Volumes = std::move(volumeDetails.value());

  // podman's info has no such field and fails its template: the default stays unknown (empty),
  // and every container's log driver is then its own.
  std::string out;
  if (run(kClient, {"info", "--format", "{{json .LoggingDriver}}"}, out).ok()) {
    Result<std::string> driver = decodeLogDriver(out);
    if (!driver.ok()) return driver.error();
    stack.DefaultLogDriver = std::move(driver.value());
  }
  return stack;
}

}  // namespace recompose
