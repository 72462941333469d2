// SPDX-License-Identifier: Apache-2.0
#pragma once
// The write loop of the POSIX console and whole-file output.

#include <string_view>

namespace recompose {

// Writes the whole of `data` to `fd`, resuming after short and interrupted writes. Returns 0, or
// the errno of the write that failed.
int writeAll(int fd, std::string_view data);

}  // namespace recompose
