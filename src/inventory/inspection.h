// SPDX-License-Identifier: Apache-2.0
#pragma once
// Decoding the client's inspection of one container: its configured environment and the networks
// it is attached to.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/text_list.h"

namespace recompose {

// Makes the client print one JSON array: the environment list (or null), then each network name.
// JSON keeps blanks, line feeds and quotes inside the entries intact.
inline constexpr std::string_view kInspectionTemplate =
    R"([{{json .Config.Env}}{{range $key, $value := .NetworkSettings.Networks}},{{json $key}}{{end}}])";

struct Inspection {
  TextList Env;
  std::vector<std::string> Networks;
};

// Reads the client's inspection output for `containerID`; errors name the container.
Result<Inspection> decodeInspection(std::string_view containerID, std::string_view output);

}  // namespace recompose
