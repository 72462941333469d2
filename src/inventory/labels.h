// SPDX-License-Identifier: Apache-2.0
#pragma once
// Every label that the program reads or writes: compose's own on what it creates, the swarm's on
// a stack's services and their tasks.

#include <string_view>

namespace recompose {

namespace compose_label {

inline constexpr std::string_view kPrefix = "com.docker.compose.";
inline constexpr std::string_view kProject = "com.docker.compose.project";
inline constexpr std::string_view kService = "com.docker.compose.service";
inline constexpr std::string_view kContainerNumber = "com.docker.compose.container-number";
inline constexpr std::string_view kOneoff = "com.docker.compose.oneoff";
inline constexpr std::string_view kNetwork = "com.docker.compose.network";
inline constexpr std::string_view kVolume = "com.docker.compose.volume";
// The compose version that made a network or volume: "1.29.2", "2.20.2".
inline constexpr std::string_view kVersion = "com.docker.compose.version";
// compose v2 only: "db:service_started:false,cache:service_healthy:true"
inline constexpr std::string_view kDependsOn = "com.docker.compose.depends_on";

inline bool isComposeLabel(std::string_view key) {
  return key.starts_with(kPrefix);
}

}  // namespace compose_label

namespace stack_label {

inline constexpr std::string_view kPrefix = "com.docker.stack.";
// The stack that a service, network, volume, secret or config (and a service's tasks) belong to.
inline constexpr std::string_view kNamespace = "com.docker.stack.namespace";
// The image as the stack file named it, before the manager pinned its digest.
inline constexpr std::string_view kImage = "com.docker.stack.image";

}  // namespace stack_label

namespace swarm_label {

// On a task's container: the service it is a task of.
inline constexpr std::string_view kServiceName = "com.docker.swarm.service.name";

}  // namespace swarm_label

}  // namespace recompose
