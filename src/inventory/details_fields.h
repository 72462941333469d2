// SPDX-License-Identifier: Apache-2.0
#pragma once
// The fields that more than one of the details' decoders reads in the same layout: a command's
// words, a stop signal, a health check, a mount as it was asked for.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inventory/details.h"
#include "json/json_fields.h"

namespace recompose {

// A command's words: an array of texts, or, as podman 4 gives an entrypoint, one text of the words
// joined by blanks, which reads back as the list it was unless a word held a blank. An empty text
// is no command.
void readWords(const json::Fields& object, std::string_view key,
               std::optional<std::vector<std::string>>& out);
// A signal by name, or by number as podman gives it, then written in decimal.
void readSignal(const json::Fields& object, std::string_view key, std::string& out);
void readHealthcheck(const json::Fields& object, std::string_view key,
                     std::optional<HealthConfig>& out);
// One mount as it was asked for: an entry of HostConfig.Mounts or of a service's
// ContainerSpec.Mounts, which the engine keeps in the same layout.
void decodeMountRequest(const json::Fields& item, MountRequest& mount);

}  // namespace recompose
