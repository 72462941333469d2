// SPDX-License-Identifier: Apache-2.0
#pragma once
// depends_on from compose v2's label com.docker.compose.depends_on. docker-compose 1.x records
// no dependencies, so its containers get none.

#include <string_view>
#include <vector>

namespace recompose {

struct Dependency {
  std::string_view service;
  std::string_view condition;  // service_started, service_healthy, service_completed_successfully
};

// "db:service_started:false,cache:service_healthy:true" (SERVICE[:CONDITION[:RESTART]], joined
// by commas). An absent or unknown condition reads as service_started; RESTART, which
// docker-compose 1.29.2 has no key for, is dropped; a repeated service keeps its first entry.
std::vector<Dependency> parseDependsOn(std::string_view label);

}  // namespace recompose
