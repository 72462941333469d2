// SPDX-License-Identifier: Apache-2.0
#include "swarm/swarm_defaults.h"

#include "compose/engine_defaults.h"

namespace recompose::swarm_default {

// Recognises a pool by its shape alone: a range or an auxiliary address rules it out, and a subnet
// that does not parse counts as not assigned.
bool isAssignedPool(const IpamPool& pool) {
  if (!pool.IPRange.empty() || !pool.AuxiliaryAddresses.empty()) return false;
  const std::optional<engine_default::Ipv4Subnet> subnet =
      engine_default::parseIpv4Subnet(pool.Subnet);
  return subnet && subnet->prefix == 24 && (subnet->address >> 16) == (10u << 8) &&
         (subnet->address & 0xFF) == 0 && engine_default::isFirstAddress(pool.Subnet, pool.Gateway);
}

}  // namespace recompose::swarm_default
