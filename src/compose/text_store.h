// SPDX-License-Identifier: Apache-2.0
#pragma once
// The texts of a compose document under construction. The writer's tree only views its texts, so
// whatever the builders derive lives here until the document is written. Every value passes
// through `value`, which doubles each "$": compose reads "$$" back as one "$" and would otherwise
// substitute variables. Mapping keys are never interpolated, so they stay as they are.

#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "yaml/yaml_writer.h"

namespace recompose {

// `text` with each "$" doubled.
std::string doubleDollars(std::string_view text);

class TextStore {
 public:
  // A value viewed in place when it holds no "$" (it must then outlive the document), else a
  // doubled copy.
  std::string_view value(std::string_view text);
  // A value made by a builder, kept here, "$" doubled.
  std::string_view made(std::string text);
  // A key made by a builder, kept here as it is.
  std::string_view key(std::string text);
  // A list of values, viewed in place when no item holds a "$", else a doubled copy.
  YamlList values(std::span<const std::string> items);
  // A list of values made by a builder, kept here, each item doubled.
  YamlList madeValues(std::vector<std::string> items);

 private:
  std::deque<std::string> texts_;
  std::deque<std::vector<std::string>> lists_;
};

}  // namespace recompose
