// SPDX-License-Identifier: Apache-2.0
// The console on Windows: the wide command line as UTF-8, output without any newline translation,
// local time from the system clock.

#include <windows.h>

#include <shellapi.h>

#include <cstdio>

#include "platform/console.h"
#include "platform/io_windows.h"
#include "platform/text_windows.h"

namespace recompose {

namespace {

// ERROR_SUCCESS, or why the text was not written whole.
DWORD writeToStandardHandle(DWORD which, std::string_view text) {
  HANDLE handle = GetStdHandle(which);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return ERROR_INVALID_HANDLE;
  DWORD mode;
  if (GetConsoleMode(handle, &mode)) {
    // A console shows characters, not bytes: give it UTF-16 whatever its code page is.
    std::wstring wide = toWideForDisplay(text);
    std::wstring_view rest = wide;
    while (!rest.empty()) {
      DWORD written = 0;
      DWORD chunk = rest.size() > 16384 ? 16384 : static_cast<DWORD>(rest.size());
      if (!WriteConsoleW(handle, rest.data(), chunk, &written, nullptr)) return GetLastError();
      if (written == 0) return ERROR_WRITE_FAULT;
      rest.remove_prefix(written);
    }
    return ERROR_SUCCESS;
  }
  // A file or a pipe gets the bytes unchanged.
  return writeAll(handle, text);
}

}  // namespace

void initConsole() {
  // Nothing to prepare: a write to a closed pipe fails with ERROR_NO_DATA, which the writes ignore,
  // and every output goes through the handles untranslated.
}

std::vector<std::string> commandLineArguments(int, char**) {
  // The C runtime's argv went through the ANSI code page; the wide command line is the original.
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (wide == nullptr) return args;
  args.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    args.push_back(toUtf8(wide[i]));
  LocalFree(wide);
  return args;
}

void writeStdout(std::string_view text) {
  writeToStandardHandle(STD_OUTPUT_HANDLE, text);
}

void writeStderr(std::string_view text) {
  writeToStandardHandle(STD_ERROR_HANDLE, text);
}

Status writeStdoutWhole(std::string_view text) {
  if (DWORD error = writeToStandardHandle(STD_OUTPUT_HANDLE, text); error != ERROR_SUCCESS)
    return Error{systemErrorText(error)};
  return {};
}

Status writeStdoutUnlessClosed(std::string_view text) {
  const DWORD error = writeToStandardHandle(STD_OUTPUT_HANDLE, text);
  if (error == ERROR_SUCCESS || error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE) return {};
  return Error{systemErrorText(error)};
}

std::string localTimestamp() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char text[32];
  std::snprintf(text, sizeof text, "%04u/%02u/%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay,
                now.wHour, now.wMinute, now.wSecond);
  return text;
}

}  // namespace recompose
