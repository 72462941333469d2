// SPDX-License-Identifier: Apache-2.0
// Whole-file output on Windows, through the wide API so that any path can be named.

#include <windows.h>

#include "platform/file_output.h"
#include "platform/io_windows.h"
#include "platform/text_windows.h"

namespace recompose {

namespace {

// Writes, replaces and reads whole files and creates folders through Win32 calls, turning each
// failure into an error that names the step and the path. Every path goes through toWide first,
// and one that it cannot convert is refused before any file is touched. replaceWholeFile passes
// its data through writeWholeFile under a temporary name, then moves the result over the target.
Error fileError(std::string_view step, const std::string& path, DWORD code) {
  return errorIn(std::string(step) + " " + path, systemErrorText(code));
}

}  // namespace

Status writeWholeFile(const std::string& path, std::string_view data) {
  // Windows has no permission bits to give: a created file is an ordinary, writable file.
  std::optional<std::wstring> widePath = toWide(path);
  if (!widePath) return fileError("open", path, ERROR_NO_UNICODE_TRANSLATION);
  // CREATE_ALWAYS empties an existing file. While the handle is open, others may open the file for
  // reading but not for writing.
  HANDLE file = CreateFileW(widePath->c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fileError("open", path, GetLastError());

  Status status;
  if (DWORD error = writeAll(file, data); error != ERROR_SUCCESS) {
    status = fileError("write", path, error);
  }
  // CloseHandle stands first in the condition so that it runs after a failed write too; the
  // write's error is then kept over that of the close.
  if (!CloseHandle(file) && status.ok()) status = fileError("close", path, GetLastError());
  return status;
}

Status replaceWholeFile(const std::string& path, std::string_view data) {
  std::string temporary = path;
  temporary += kTemporarySuffix;
  std::optional<std::wstring> wideTemporary = toWide(temporary);
  std::optional<std::wstring> widePath = toWide(path);
  // Both names are converted before the write, so a bad one leaves no temporary file behind.
  if (!wideTemporary || !widePath) return fileError("open", path, ERROR_NO_UNICODE_TRANSLATION);
  if (Status written = writeWholeFile(temporary, data); !written.ok()) {
    DeleteFileW(wideTemporary->c_str());
    return written;
  }
  // Without MOVEFILE_REPLACE_EXISTING the move would fail whenever the target exists;
  // MOVEFILE_WRITE_THROUGH makes it return only once the move has reached the disk.
  if (!MoveFileExW(wideTemporary->c_str(), widePath->c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // Taken before DeleteFileW, which may set another last error.
    const DWORD error = GetLastError();
    DeleteFileW(wideTemporary->c_str());
    return fileError("rename", path, error);
  }
  return {};
}

Status makeFolder(const std::string& path) {
  std::optional<std::wstring> widePath = toWide(path);
  if (!widePath) return fileError("create folder", path, ERROR_NO_UNICODE_TRANSLATION);
  if (CreateDirectoryW(widePath->c_str(), nullptr)) return {};
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) {
    const DWORD attributes = GetFileAttributesW(widePath->c_str());
    // The name may belong to a file, so only an existing folder counts as success.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    return fileError("create folder", path, ERROR_DIRECTORY);
  }
  return fileError("create folder", path, error);
}

Result<std::optional<std::string>> readWholeFile(const std::string& path) {
  std::optional<std::wstring> widePath = toWide(path);
  if (!widePath) return fileError("read", path, ERROR_NO_UNICODE_TRANSLATION);
  HANDLE file = CreateFileW(widePath->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A missing file or a missing folder on the way gives a success without a value, unlike an
    // empty file, which gives "".
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
      return std::optional<std::string>();
    return fileError("read", path, error);
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      const DWORD error = GetLastError();
      CloseHandle(file);
      return fileError("read", path, error);
    }
    // A successful read of zero bytes marks the end of the file.
    if (got == 0) break;
    text.append(buffer, got);
  }
  CloseHandle(file);
  return std::optional<std::string>(std::move(text));
}

}  // namespace recompose
