// SPDX-License-Identifier: Apache-2.0
#pragma once
// Text at the edge of the Windows API: the program holds UTF-8, Windows takes UTF-16.

#include <optional>
#include <string>
#include <string_view>

namespace recompose {

// The UTF-16 form of `text`, or nothing when `text` is not valid UTF-8: bytes that would reach
// the system altered are refused instead.
std::optional<std::wstring> toWide(std::string_view text);

// As toWide, but every byte that is not valid UTF-8 becomes U+FFFD. Only for text that is shown.
std::wstring toWideForDisplay(std::string_view text);

// The UTF-8 form of `text`. An unpaired surrogate, which Windows allows in names, keeps its
// three-byte form (WTF-8), so no character is lost or merged with another.
std::string toUtf8(std::wstring_view text);

// The system's description of a Win32 error code, without the line break that ends it.
std::string systemErrorText(unsigned long code);

}  // namespace recompose
