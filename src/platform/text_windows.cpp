// SPDX-License-Identifier: Apache-2.0
#include "platform/text_windows.h"

#include <windows.h>

#include "base/utf16.h"

namespace recompose {

// A wchar_t is a UTF-16 code unit on Windows, so the strings convert unit for unit.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::optional<std::wstring> toWide(std::string_view text) {
  std::optional<std::u16string> wide = toUtf16(text);
  if (!wide) return std::nullopt;
  return std::wstring(wide->begin(), wide->end());
}

std::wstring toWideForDisplay(std::string_view text) {
  std::u16string wide = toUtf16ForDisplay(text);
  return std::wstring(wide.begin(), wide.end());
}

std::string toUtf8(std::wstring_view text) {
  return toUtf8(std::u16string(text.begin(), text.end()));
}

std::string systemErrorText(unsigned long code) {
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0) return "Windows error " + std::to_string(code);
  std::wstring_view message(buffer, length);
  while (!message.empty() &&
         (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
    message.remove_suffix(1);
  std::string text = toUtf8(message);
  LocalFree(buffer);
  return text;
}

}  // namespace recompose
