// SPDX-License-Identifier: Apache-2.0
#include "compose/mapping_builder.h"

#include <algorithm>
#include <unordered_set>

namespace recompose {
namespace {

bool hasRepeats(std::span<const std::string> items) {
  constexpr std::size_t kFewItems = 16;
  if (items.size() <= kFewItems) {
    for (std::size_t i = 1; i < items.size(); ++i) {
      if (std::find(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(i), items[i]) !=
          items.begin() + static_cast<std::ptrdiff_t>(i)) {
        return true;
      }
    }
    return false;
  }
  std::unordered_set<std::string_view> seen;
  for (const std::string& item : items) {
    if (!seen.insert(item).second) return true;
  }
  return false;
}

}  // namespace

std::span<const std::string> withoutRepeats(std::span<const std::string> items,
                                            std::vector<std::string>& storage) {
  if (!hasRepeats(items)) return items;
  std::unordered_set<std::string_view> seen;
  storage.clear();
  for (const std::string& item : items) {
    if (seen.insert(item).second) storage.push_back(item);
  }
  return storage;
}

// Out of line: inlined into its callers, GCC 12 takes the moved variants for uninitialised.
void MappingBuilder::add(std::string_view key, YamlNode value) {
  mapping_.push_back({key, std::move(value)});
}

void MappingBuilder::mapping(std::string_view key, MappingBuilder&& entries) {
  add(key, {entries.take()});
}

void MappingBuilder::uniqueList(std::string_view key, std::span<const std::string> items) {
  if (items.empty()) return;
  std::vector<std::string> storage;
  const std::span<const std::string> unique = withoutRepeats(items, storage);
  if (unique.data() == items.data()) {
    add(key, {store_.values(items)});
  } else {
    add(key, {store_.madeValues(std::move(storage))});
  }
}

void MappingBuilder::madeUniqueList(std::string_view key, std::vector<std::string> items) {
  if (items.empty()) return;
  std::vector<std::string> storage;
  if (withoutRepeats(items, storage).data() != items.data()) items = std::move(storage);
  add(key, {store_.madeValues(std::move(items))});
}

void MappingBuilder::textMap(std::string_view key, const TextMap& entries) {
  if (entries.empty()) return;
  MappingBuilder values(store_);
  for (const auto& [name, value] : entries)
    values.text(name, value);
  mapping(key, std::move(values));
}

}  // namespace recompose
