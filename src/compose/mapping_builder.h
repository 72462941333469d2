// SPDX-License-Identifier: Apache-2.0
#pragma once
// One mapping of a compose document, built entry by entry; its values go through the text store.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compose/text_store.h"
#include "inventory/details.h"
#include "yaml/yaml_writer.h"

namespace recompose {

class MappingBuilder {
 public:
  explicit MappingBuilder(TextStore& store) : store_(store) {}

  // Keys are viewed: a key that is not a literal or a record's text comes from store().key().
  void text(std::string_view key, std::string_view value) {
    add(key, {YamlText{store_.value(value)}});
  }
  void madeText(std::string_view key, std::string value) {
    add(key, {YamlText{store_.made(std::move(value))}});
  }
  void integer(std::string_view key, std::int64_t value) { add(key, {YamlInt{value}}); }
  void boolean(std::string_view key, bool value) { add(key, {YamlBool{value}}); }
  // Items in their order, repeats kept (a command line).
  void list(std::string_view key, std::span<const std::string> items) {
    add(key, {store_.values(items)});
  }
  // Items that compose wants unique: repeats after the first are dropped. Empty: no entry.
  void uniqueList(std::string_view key, std::span<const std::string> items);
  void madeUniqueList(std::string_view key, std::vector<std::string> items);
  // A mapping of texts; empty: no entry.
  void textMap(std::string_view key, const TextMap& entries);
  void node(std::string_view key, YamlNode value) { add(key, std::move(value)); }
  void mapping(std::string_view key, MappingBuilder&& entries);

  bool empty() const { return mapping_.empty(); }
  TextStore& store() { return store_; }
  YamlMapping take() { return std::move(mapping_); }

 private:
  void add(std::string_view key, YamlNode value);

  TextStore& store_;
  YamlMapping mapping_;
};

// `items` less repeats, the first of each kept; viewed in place when it has none.
std::span<const std::string> withoutRepeats(std::span<const std::string> items,
                                            std::vector<std::string>& storage);

}  // namespace recompose
