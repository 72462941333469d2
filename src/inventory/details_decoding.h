// SPDX-License-Identifier: Apache-2.0
#pragma once
// Decoding the full inspections into the records of details.h. Each decoder takes the whole
// standard output of its command, a JSON array, and parses one element at a time, so that a
// document of one element at most is held beside the output and the records. `first` is the
// number that errors give the first element: a later batch of the same inspection goes on from
// the batches before it. Errors are one line that names the command and, for a value of the
// wrong type, the element and the value's path:
//   docker inspect: output is not JSON
//   docker inspect: container 3: HostConfig.Memory is not a number

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "inventory/details.h"

namespace recompose {

// `docker inspect ID...`
Result<std::vector<ContainerDetails>> decodeContainerDetails(std::string_view output,
                                                             std::size_t first = 1);
// `docker image inspect ID...`
Result<std::vector<ImageDetails>> decodeImageDetails(std::string_view output,
                                                     std::size_t first = 1);
// `docker network inspect NETWORK...`, the engine's layout or podman's.
Result<std::vector<NetworkDetails>> decodeNetworkDetails(std::string_view output,
                                                         std::size_t first = 1);
// `docker volume inspect NAME...`
Result<std::vector<VolumeDetails>> decodeVolumeDetails(std::string_view output,
                                                       std::size_t first = 1);

}  // namespace recompose
