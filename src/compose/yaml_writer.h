// SPDX-License-Identifier: Apache-2.0
#pragma once
// Writes a document of texts, lists of texts and mappings as YAML text in one fixed layout.

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"

namespace recompose {

struct YamlEntry;

using YamlText = std::string_view;
using YamlList = std::span<const std::string>;
using YamlMapping = std::vector<YamlEntry>;  // keys unique; written in natural key order

// The tree only views its texts and lists, the records' own: they must outlive the call that
// writes it.
struct YamlNode {
  std::variant<YamlText, YamlList, YamlMapping> value;
};

struct YamlEntry {
  std::string_view key;
  YamlNode value;
};

// The complete text of the file. Fails only when memory runs out.
Result<std::string> writeYaml(const YamlMapping& root);

}  // namespace recompose
