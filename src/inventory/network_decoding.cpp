// SPDX-License-Identifier: Apache-2.0
// `docker network inspect`: a network's driver, addressing and flags. The engine writes its own
// layout; podman writes one of its own, in lower case, which reads into the same record.

#include "inventory/details_decoding.h"
#include "json/json_fields.h"

namespace recompose {

namespace {

using json::Fields;

void decodeEngineNetwork(const Fields& element, NetworkDetails& network) {
  element.text("Id", network.Id);
  element.text("Name", network.Name);
  element.text("Driver", network.Driver);
  element.text("Scope", network.Scope);
  element.boolean("EnableIPv6", network.EnableIPv6);
  const Fields ipam = element.object("IPAM");
  ipam.text("Driver", network.IpamDriver);
  ipam.textMap("Options", network.IpamOptions);
  ipam.objects("Config", [&](const Fields& item) {
    IpamPool& pool = network.IpamConfig.emplace_back();
    item.text("Subnet", pool.Subnet);
    item.text("IPRange", pool.IPRange);
    item.text("Gateway", pool.Gateway);
    item.textMap("AuxiliaryAddresses", pool.AuxiliaryAddresses);
    item.textMap("AuxAddress", pool.AuxiliaryAddresses);
  });
  element.boolean("Internal", network.Internal);
  element.boolean("Attachable", network.Attachable);
  element.boolean("Ingress", network.Ingress);
  element.textMap("Options", network.Options);
  element.textMap("Labels", network.Labels);
}

// Podman's layout has no scope, no attachable or ingress flag, and gives a subnet's address range
// as its first and last address (lease_range) rather than as a prefix: those stay empty.
void decodePodmanNetwork(const Fields& element, NetworkDetails& network) {
  element.text("id", network.Id);
  element.text("name", network.Name);
  element.text("driver", network.Driver);
  element.boolean("ipv6_enabled", network.EnableIPv6);
  const Fields ipam = element.object("ipam_options");
  ipam.text("driver", network.IpamDriver);
  element.objects("subnets", [&](const Fields& item) {
    IpamPool& pool = network.IpamConfig.emplace_back();
    item.text("subnet", pool.Subnet);
    item.text("gateway", pool.Gateway);
  });
  element.boolean("internal", network.Internal);
  element.textMap("options", network.Options);
  element.textMap("labels", network.Labels);
}

void decodeNetwork(const Fields& element, NetworkDetails& network) {
  if (!element.has("Name") && element.has("name")) {
    decodePodmanNetwork(element, network);
  } else {
    decodeEngineNetwork(element, network);
  }
}

}  // namespace

Result<std::vector<NetworkDetails>> decodeNetworkDetails(std::string_view output,
                                                         std::size_t first) {
  return json::decodeArray<NetworkDetails>("docker network inspect", "network", output, first,
                                           decodeNetwork);
}

}  // namespace recompose
