// SPDX-License-Identifier: Apache-2.0
// Which subnets and gateways the engine picks by itself, and so stay out of recreate mode's file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compose/engine_defaults.h"

namespace recompose {
namespace {

using engine_default::isEngineAssignedPool;
using engine_default::isEngineGateway;

// Two tables check the predicates that tell the engine's own choices from the user's.
// isEngineAssignedPool weighs a whole IpamPool against the pools the engine reports, while
// isEngineGateway looks at the IpamPool alone and asks whether its gateway is the one the engine
// would take. An empty list, as here, means that the stock pools apply; a list with entries
// replaces them and does not add to them. The rows give Subnet, IPRange, Gateway and the auxiliary
// addresses, in that order.
const std::vector<AddressPool> kNone;
// An engine started with --default-address-pool base=172.30.0.0/16,size=24 and an IPv6 pool.
const std::vector<AddressPool> kOwn = {{"172.30.0.0/16", 24}, {"fd00:30::/48", 64}};

TEST(EnginePools, ABlockOfThePoolsInUseIsAssigned) {
  const struct {
    const char* what;
    IpamPool pool;
    // A reference lets the rows share kNone and kOwn. The vector built inside the last row lives
    // as long as the table, because brace initialization of an aggregate extends a temporary bound
    // to a reference member.
    const std::vector<AddressPool>& engine;
    bool assigned;
  } cases[] = {
      {"stock /16", {"172.31.0.0/16", "", "172.31.0.1", {}}, kNone, true},
      {"stock /16, first of them", {"172.17.0.0/16", "", "172.17.0.1", {}}, kNone, true},
      {"stock /20 of 192.168", {"192.168.48.0/20", "", "192.168.48.1", {}}, kNone, true},
      {"no stock pool: 172.16", {"172.16.0.0/16", "", "172.16.0.1", {}}, kNone, false},
      {"no stock pool: 172.32", {"172.32.0.0/16", "", "172.32.0.1", {}}, kNone, false},
      {"stock pool, wrong size", {"172.18.0.0/24", "", "172.18.0.1", {}}, kNone, false},
      {"stock pool, not aligned", {"192.168.8.0/20", "", "192.168.8.1", {}}, kNone, false},
      {"stock pool, gateway elsewhere", {"172.18.0.0/16", "", "172.18.0.254", {}}, kNone, false},
      {"stock pool, no gateway", {"172.18.0.0/16", "", "", {}}, kNone, false},
      {"stock pool, a range", {"172.18.0.0/16", "172.18.1.0/24", "172.18.0.1", {}}, kNone, false},
      {"stock pool, auxiliary addresses",
       {"172.18.0.0/16", "", "172.18.0.1", {{"spare", "172.18.0.9"}}},
       kNone,
       false},
      {"no IPv6 pool without the engine's",
       {"fd00:30:0:5::/64", "", "fd00:30:0:5::1", {}},
       kNone,
       false},
      {"a block of the engine's pool", {"172.30.5.0/24", "", "172.30.5.1", {}}, kOwn, true},
      {"its first block", {"172.30.0.0/24", "", "172.30.0.1", {}}, kOwn, true},
      {"its last block", {"172.30.255.0/24", "", "172.30.255.1", {}}, kOwn, true},
      {"outside the engine's pool", {"172.31.5.0/24", "", "172.31.5.1", {}}, kOwn, false},
      {"the stock pools no longer count", {"172.18.0.0/16", "", "172.18.0.1", {}}, kOwn, false},
      {"a block of another size", {"172.30.4.0/23", "", "172.30.4.1", {}}, kOwn, false},
      {"the engine's pool, gateway elsewhere",
       {"172.30.5.0/24", "", "172.30.5.254", {}},
       kOwn,
       false},
      {"a block of the engine's IPv6 pool",
       {"fd00:30:0:5::/64", "", "fd00:30:0:5::1", {}},
       kOwn,
       true},
      {"IPv6 written in full",
       {"fd00:30:0:5:0:0:0:0/64", "", "fd00:30:0:5:0:0:0:1", {}},
       kOwn,
       true},
      {"IPv6 outside the pool", {"fd00:31:0:5::/64", "", "fd00:31:0:5::1", {}}, kOwn, false},
      {"IPv6, gateway elsewhere", {"fd00:30:0:5::/64", "", "fd00:30:0:5::2", {}}, kOwn, false},
      {"not an address", {"fd00:30:0:5:::/64", "", "fd00:30:0:5::1", {}}, kOwn, false},
      {"a malformed pool of the engine",
       {"172.30.5.0/24", "", "172.30.5.1", {}},
       std::vector<AddressPool>{{"172.30.0.0", 24}},
       false},
  };
  for (const auto& c : cases) {
    // An expectation lets the remaining rows run after a failure, and the label tells which row it
    // was.
    EXPECT_EQ(isEngineAssignedPool(c.pool, c.engine), c.assigned) << c.what;
  }
}

// The engine picks the first address that it hands out of the range, else of the subnet.
TEST(EnginePools, AGatewayIsTheEnginesWhereItWouldPickTheSame) {
  const struct {
    IpamPool pool;
    bool engines;
  } cases[] = {
      {{"172.28.0.0/16", "", "172.28.0.1", {}}, true},
      {{"172.28.0.0/16", "", "172.28.0.254", {}}, false},
      {{"172.28.0.0/16", "172.28.5.128/25", "172.28.5.128", {}}, true},
      // The subnet's first address beside a range is the user's: the engine would take .5.128.
      {{"172.28.0.0/16", "172.28.5.128/25", "172.28.0.1", {}}, false},
      {{"172.28.0.0/16", "172.28.5.128/25", "172.28.5.129", {}}, false},
      // A range from the subnet's start: its own address is never handed out.
      {{"10.77.0.0/24", "10.77.0.0/25", "10.77.0.1", {}}, true},
      {{"10.77.0.0/24", "10.77.0.0/25", "10.77.0.254", {}}, false},
      {{"fd00:78::/64", "", "fd00:78::1", {}}, true},
      {{"fd00:78::/64", "fd00:78::8000/113", "fd00:78::8000", {}}, true},
      {{"fd00:78::/64", "fd00:78::8000/113", "fd00:78::1", {}}, false},
      {{"10.0.0.0/31", "", "10.0.0.1", {}}, false},
      {{"10.77.0.0/24", "fd00::/64", "10.77.0.1", {}}, false},
  };
  for (const auto& c : cases) {
    // The rows carry no label, so the three strings that decide the answer identify a failing one.
    EXPECT_EQ(isEngineGateway(c.pool), c.engines)
        << c.pool.Subnet << " " << c.pool.IPRange << " " << c.pool.Gateway;
  }
}

}  // namespace
}  // namespace recompose
