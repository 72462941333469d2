// SPDX-License-Identifier: Apache-2.0
#pragma once
// Whole-file output; one implementation file per platform.

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace recompose {

// Makes `data` the whole content of `path`: opened for writing only, created with permission bits
// 0644 (the umask applies) or truncated, written in one go, closed. The error names the step that
// failed ("open", "write" or "close"), the path and the system's reason: "open PATH: REASON".
Status writeWholeFile(const std::string& path, std::string_view data);

// Makes `data` the whole content of `path` or leaves `path` as it was: the data goes to a
// temporary file beside it (`path` and kTemporarySuffix), which is then renamed over it, and is
// removed if any step fails. Errors are worded as writeWholeFile's, with "rename" for the last
// step.
Status replaceWholeFile(const std::string& path, std::string_view data);
inline constexpr std::string_view kTemporarySuffix = ".recompose-new";

// Creates the folder `path` (not its parents), or accepts it when it is a folder already. A file
// of that name is an error: "create folder PATH: REASON".
Status makeFolder(const std::string& path);

// The whole content of `path`, or nothing when no file has that name: "read PATH: REASON".
Result<std::optional<std::string>> readWholeFile(const std::string& path);

}  // namespace recompose
