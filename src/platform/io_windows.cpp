// SPDX-License-Identifier: Apache-2.0
#include "platform/io_windows.h"

namespace recompose {

DWORD writeAll(HANDLE handle, std::string_view data) {
  while (!data.empty()) {
    // WriteFile takes a 32-bit count, so 3 GiB goes out in at least three calls.
    DWORD chunk = data.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(data.size());
    DWORD written = 0;
    if (!WriteFile(handle, data.data(), chunk, &written, nullptr)) return GetLastError();
    // A write that succeeds with no bytes would otherwise repeat forever.
    if (written == 0) return ERROR_WRITE_FAULT;
    data.remove_prefix(written);
  }
  return ERROR_SUCCESS;
}

}  // namespace recompose
