// SPDX-License-Identifier: Apache-2.0
#pragma once
// The start order that fixed addresses need. The engine gives a container that asked for no
// address one of its network's free addresses; where a fixed address lies in that range, a
// service started before its owner may be given it, and the owner then fails to start. So every
// other service on that network waits for the owner, unless that would close a cycle.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "recreate/project_index.h"

namespace recompose {

struct FixedAddressOrder {
  // (waiting service, service with the fixed address), in the order found: networks by name,
  // then the owners, then the waiting services, each in byte order.
  std::vector<std::pair<std::string_view, std::string_view>> waits;
  // One line for each owner that needed any: who now waits for it, and who cannot without a
  // cycle.
  std::vector<std::string> notes;
};

FixedAddressOrder fixedAddressOrder(const ProjectIndex& index);

// The services that `service` waits for, of `order.waits`.
std::vector<std::string_view> waitsOf(const FixedAddressOrder& order, std::string_view service);

}  // namespace recompose
