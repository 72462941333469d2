// SPDX-License-Identifier: Apache-2.0
#pragma once
// Decoding what a swarm manager answers: its services' definitions. Errors
// are worded as those of details_decoding.h:
//   docker service inspect: service 2: Spec.Mode.Replicated.Replicas is not a number

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "inventory/swarm_details.h"

namespace recompose {

// `docker service inspect ID...`
Result<std::vector<ServiceDetails>> decodeServiceDetails(std::string_view output,
                                                         std::size_t first = 1);

}  // namespace recompose
