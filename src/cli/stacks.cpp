// SPDX-License-Identifier: Apache-2.0
#include "cli/stacks.h"

namespace recompose {

namespace {

std::string_view label(const Container& container, std::string_view key) {
  auto found = container.Labels.find(key);
  return found == container.Labels.end() ? std::string_view() : std::string_view(found->second);
}

// The stack namespace label if it is not empty, else the compose project label. Empty: no stack.
std::string_view stackKey(const Container& container) {
  std::string_view stackNamespace = label(container, kStackNamespaceLabel);
  return stackNamespace.empty() ? label(container, kProjectLabel) : stackNamespace;
}

}  // namespace

Stacks groupStacks(const std::vector<Container>& containers) {
  Stacks stacks;
  for (const Container& container : containers) {
    std::string_view key = stackKey(container);
    if (key.empty()) continue;
    auto entry = stacks.find(key);
    if (entry == stacks.end())
      entry = stacks.emplace(std::string(key), Stacks::mapped_type()).first;
    entry->second.push_back(&container);
  }
  return stacks;
}

bool isSwarmStack(const ProjectDetails& details) {
  for (const ContainerDetails& container : details.Containers) {
    const auto found = container.Labels.find(kStackNamespaceLabel);
    if (found != container.Labels.end() && !found->second.empty()) return true;
  }
  return false;
}

}  // namespace recompose
