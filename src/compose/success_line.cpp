// SPDX-License-Identifier: Apache-2.0
#include "compose/success_line.h"

#include <cstddef>

namespace recompose {
namespace {

constexpr std::string_view kGenerated = "docker-compose.yml generated successfully for ";

std::string whereTo(const OutputTarget& target) {
  if (target.standardOutput) return " to standard output\n";
  return " in " + target.path + "\n";
}

}  // namespace

std::string stackSuccessLine(std::string_view stack, const OutputTarget& target) {
  return std::string(kGenerated) + "stack '" + std::string(stack) + "'" + whereTo(target);
}

std::string containersSuccessLine(std::span<const ContainerDetails> containers,
                                  const OutputTarget& target) {
  std::string line(kGenerated);
  line += containers.size() == 1 ? "container " : "containers ";
  for (std::size_t i = 0; i < containers.size(); ++i) {
    if (i > 0) line += ", ";
    line += "'" + containers[i].Name + "'";
  }
  return line + whereTo(target);
}

}  // namespace recompose
