// SPDX-License-Identifier: Apache-2.0
#include "inventory/stacks.h"

namespace recompose {

namespace {

// The stack namespace label if it is not empty, else the compose project label. Empty: no stack.
std::string_view stackKey(const Container& container) {
  std::string_view stackNamespace = labelOf(container.Labels, stack_label::kNamespace);
  return stackNamespace.empty() ? labelOf(container.Labels, compose_label::kProject)
                                : stackNamespace;
}

}  // namespace

Stacks groupStacks(const std::vector<Container>& containers) {
  Stacks stacks;
  for (const Container& container : containers) {
    std::string_view key = stackKey(container);
    if (key.empty()) continue;
    // The map's transparent std::less<> lets find take the view as it is, so a std::string is
    // built only for a key met for the first time.
    auto entry = stacks.find(key);
    if (entry == stacks.end())
      entry = stacks.emplace(std::string(key), Stacks::mapped_type()).first;
    // The address of the vector's own element is kept: growing or reordering `containers`
    // afterwards would leave these pointers wrong, even while the vector lives.
    entry->second.push_back(&container);
  }
  return stacks;
}

std::set<std::string_view> looseContainers(const std::vector<Container>& containers) {
  std::set<std::string_view> names;
  for (const Container& container : containers) {
    // A label that is set but empty counts as no label here, by the same test that makes
    // groupStacks skip the container.
    if (stackKey(container).empty()) names.insert(container.Name);
  }
  return names;
}

bool isSwarmStack(const ProjectDetails& details) {
  for (const ContainerDetails& container : details.Containers) {
    // One task is enough to decide, and a stack without containers is no swarm stack.
    if (!labelOf(container.Labels, stack_label::kNamespace).empty()) return true;
  }
  return false;
}

}  // namespace recompose
