// SPDX-License-Identifier: Apache-2.0
#pragma once
// Text at the edge of the Windows API: the program holds UTF-8, Windows takes UTF-16 as wchar_t.
// The conversions themselves are base/utf16.h.

#include <optional>
#include <string>
#include <string_view>

namespace recompose {

// base/utf16.h's toUtf16, toUtf16ForDisplay and toUtf8, for Windows' wide strings.
std::optional<std::wstring> toWide(std::string_view text);
std::wstring toWideForDisplay(std::string_view text);
std::string toUtf8(std::wstring_view text);

// The system's description of a Win32 error code, without the line break that ends it.
std::string systemErrorText(unsigned long code);

}  // namespace recompose
