// SPDX-License-Identifier: Apache-2.0
#pragma once
// The write loop of the Windows console, for a handle that is no console, and of whole-file output.

#include <windows.h>

#include <string_view>

namespace recompose {

// Writes the whole of `data` to `handle` in pieces that WriteFile takes. Returns ERROR_SUCCESS, or
// the error of the write that failed (ERROR_WRITE_FAULT for one that wrote nothing).
DWORD writeAll(HANDLE handle, std::string_view data);

}  // namespace recompose
