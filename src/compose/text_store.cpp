// SPDX-License-Identifier: Apache-2.0
#include "compose/text_store.h"

#include <algorithm>
#include <utility>

namespace recompose {

std::string doubleDollars(std::string_view text) {
  std::string out;
  out.reserve(text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '$')));
  for (const char c : text) {
    out += c;
    if (c == '$') out += '$';
  }
  return out;
}

std::string_view TextStore::value(std::string_view text) {
  if (text.find('$') == std::string_view::npos) return text;
  return texts_.emplace_back(doubleDollars(text));
}

std::string_view TextStore::made(std::string text) {
  if (text.find('$') != std::string::npos) text = doubleDollars(text);
  return texts_.emplace_back(std::move(text));
}

std::string_view TextStore::key(std::string text) {
  return texts_.emplace_back(std::move(text));
}

YamlList TextStore::values(std::span<const std::string> items) {
  const bool plain = std::none_of(items.begin(), items.end(), [](const std::string& item) {
    return item.find('$') != std::string::npos;
  });
  if (plain) return items;
  return madeValues(std::vector<std::string>(items.begin(), items.end()));
}

YamlList TextStore::madeValues(std::vector<std::string> items) {
  for (std::string& item : items) {
    if (item.find('$') != std::string::npos) item = doubleDollars(item);
  }
  return lists_.emplace_back(std::move(items));
}

}  // namespace recompose
