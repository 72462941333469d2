// SPDX-License-Identifier: Apache-2.0
#pragma once
// The labels that compose puts on what it creates, and reads back.

#include <string_view>

namespace recompose::compose_label {

inline constexpr std::string_view kPrefix = "com.docker.compose.";
inline constexpr std::string_view kProject = "com.docker.compose.project";
inline constexpr std::string_view kService = "com.docker.compose.service";
inline constexpr std::string_view kContainerNumber = "com.docker.compose.container-number";
inline constexpr std::string_view kOneoff = "com.docker.compose.oneoff";
inline constexpr std::string_view kNetwork = "com.docker.compose.network";
inline constexpr std::string_view kVolume = "com.docker.compose.volume";
// compose v2 only: "db:service_started:false,cache:service_healthy:true"
inline constexpr std::string_view kDependsOn = "com.docker.compose.depends_on";

inline bool isComposeLabel(std::string_view key) {
  return key.starts_with(kPrefix);
}

}  // namespace recompose::compose_label
