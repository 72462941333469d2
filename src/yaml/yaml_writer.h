// SPDX-License-Identifier: Apache-2.0
#pragma once
// Writes a document of texts, numbers, booleans, lists and mappings as YAML text in one fixed
// layout.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"
#include "yaml/yaml_list.h"

namespace recompose {

struct YamlEntry;
struct YamlNode;

using YamlText = std::string_view;           // YamlList (yaml_list.h) is a list of texts
using YamlMapping = std::vector<YamlEntry>;  // keys unique; written in natural key order
using YamlSequence = std::vector<YamlNode>;  // a list of any nodes, mappings included

// Written plain, where a reader must see a number or a boolean.
struct YamlInt {
  std::int64_t value;
};
struct YamlBool {
  bool value;
};
// A decimal such as "0.5", written plain when it reads back as a number, else as a text.
struct YamlNumber {
  std::string_view text;
};

// The tree only views its texts and lists, which must outlive the call that writes it.
struct YamlNode {
  std::variant<YamlText, YamlList, YamlMapping, YamlSequence, YamlInt, YamlBool, YamlNumber> value;
};

struct YamlEntry {
  std::string_view key;
  YamlNode value;
};

// How the writer lays out texts beyond what the scalar rules fix.
struct YamlStyle {
  // A long plain text is folded at the preferred width. A reader sees a folded text as two
  // lines, such as a shell command split inside its quotes, so recreate mode keeps each on one.
  bool foldPlain = true;
};

// The complete text of the file. Fails only when memory runs out.
Result<std::string> writeYaml(const YamlMapping& root, YamlStyle style = {});

}  // namespace recompose
