#pragma once
// The inventory of running containers, read from the docker client's listing and inspections.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace recompose {

inline constexpr std::string_view kProjectLabel = "com.docker.compose.project";
inline constexpr std::string_view kStackNamespaceLabel = "com.docker.stack.namespace";

// One running container. Every text is the client's bytes, unchanged.
struct Container {
  std::string ID;
  std::string Name;
  std::string Image;
  std::map<std::string, std::string, std::less<>> Labels;  // always both grouping labels
  std::vector<std::string> Env;
  std::vector<std::string> Networks;
};

// Lists the running containers in the client's order, each one inspected.
Result<std::vector<Container>> listContainers();

}  // namespace recompose
