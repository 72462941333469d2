// SPDX-License-Identifier: Apache-2.0
#pragma once
// Whole-file output; one implementation file per platform.

#include <string>
#include <string_view>

#include "base/error.h"

namespace recompose {

// Makes `data` the whole content of `path`: opened for writing only, created with permission bits
// 0644 (the umask applies) or truncated, written in one go, closed. The error names the step that
// failed ("open", "write" or "close"), the path and the system's reason: "open PATH: REASON".
Status writeWholeFile(const std::string& path, std::string_view data);

}  // namespace recompose
