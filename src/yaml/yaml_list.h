// SPDX-License-Identifier: Apache-2.0
#pragma once
// A list of texts in the writer's tree: a view of either strings or a TextList, which it only
// views and which must outlive the call that writes it.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/index_iterator.h"
#include "base/text_list.h"

namespace recompose {

class YamlList {
 public:
  using value_type = std::string_view;
  using const_iterator = IndexIterator<YamlList, std::string_view>;
  using iterator = const_iterator;

  YamlList() = default;
  YamlList(std::span<const std::string> items) : strings_(items.data()), size_(items.size()) {}
  YamlList(const std::vector<std::string>& items) : YamlList(std::span(items)) {}
  YamlList(const TextList& items) : texts_(&items), size_(items.size()) {}

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  std::string_view operator[](std::size_t index) const {
    return texts_ ? (*texts_)[index] : std::string_view(strings_[index]);
  }
  // Valid while this view lives, as well as what it views.
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

 private:
  const std::string* strings_ = nullptr;  // the strings viewed, unless texts_ is set
  const TextList* texts_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace recompose
