// SPDX-License-Identifier: Apache-2.0
// Whole-file output on Windows, through the wide API so that any path can be named.

#include <windows.h>

#include "platform/file_output.h"
#include "platform/io_windows.h"
#include "platform/text_windows.h"

namespace recompose {

namespace {

Error fileError(std::string_view step, const std::string& path, DWORD code) {
  return errorIn(std::string(step) + " " + path, systemErrorText(code));
}

}  // namespace

Status writeWholeFile(const std::string& path, std::string_view data) {
  // Windows has no permission bits to give: a created file is an ordinary, writable file.
  std::optional<std::wstring> widePath = toWide(path);
  if (!widePath) return fileError("open", path, ERROR_NO_UNICODE_TRANSLATION);
  HANDLE file = CreateFileW(widePath->c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fileError("open", path, GetLastError());

  Status status;
  if (DWORD error = writeAll(file, data); error != ERROR_SUCCESS) {
    status = fileError("write", path, error);
  }
  if (!CloseHandle(file) && status.ok()) status = fileError("close", path, GetLastError());
  return status;
}

}  // namespace recompose
