// SPDX-License-Identifier: Apache-2.0
#pragma once
// A list of texts kept in one buffer, with the end of each text beside it: 4 bytes a text over
// its bytes, where a std::string costs 32 and, past 15 bytes, a heap block besides. A container's
// environment is held this way: some tens of texts of a few tens of bytes, for every container.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/index_iterator.h"

namespace recompose {

class TextList {
 public:
  // The most bytes that the texts of one list hold together.
  static constexpr std::size_t kMaxBytes = std::numeric_limits<std::uint32_t>::max();

  using value_type = std::string_view;
  using size_type = std::size_t;
  // Each text as a view into the list, valid until the list changes.
  using const_iterator = IndexIterator<TextList, std::string_view>;
  using iterator = const_iterator;

  TextList() = default;
  // The texts of `texts`, in their order.
  explicit TextList(std::span<const std::string> texts) {
    for (const std::string& text : texts)
      push_back(text);
  }

  bool empty() const { return ends_.empty(); }
  std::size_t size() const { return ends_.size(); }

  std::string_view operator[](std::size_t index) const {
    const std::size_t start = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(text_).substr(start, ends_[index] - start);
  }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, ends_.size()}; }

  // Throws std::length_error, as std::string does past its max_size(), when the texts would hold
  // more than kMaxBytes together: whoever fills a list from outside input refuses that first.
  void push_back(std::string_view text) {
    if (text.size() > kMaxBytes - text_.size()) throw std::length_error("TextList::push_back");
    text_ += text;
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
  }

  // Gives back the room kept for growth, once the list is complete.
  void shrink_to_fit() {
    text_.shrink_to_fit();
    ends_.shrink_to_fit();
  }

  // The same texts in the same order.
  friend bool operator==(const TextList&, const TextList&) = default;

 private:
  std::string text_;                 // the texts, one after another
  std::vector<std::uint32_t> ends_;  // where each text ends in text_
};

}  // namespace recompose
