// SPDX-License-Identifier: Apache-2.0
#pragma once
// UTF-8 and UTF-16, for a system that takes UTF-16 (Windows). Done by hand: a system's own
// converters replace what they cannot convert, and the program must refuse or keep such text.

#include <optional>
#include <string>
#include <string_view>

namespace recompose {

// The UTF-16 form of `text`, or nothing when `text` is not valid UTF-8: bytes that would reach
// the system altered are refused instead.
std::optional<std::u16string> toUtf16(std::string_view text);

// As toUtf16, but every byte that is not valid UTF-8 becomes U+FFFD. Only for text that is shown.
std::u16string toUtf16ForDisplay(std::string_view text);

// The UTF-8 form of `text`. An unpaired surrogate, which Windows allows in names, keeps its
// three-byte form (WTF-8), so no character is lost or merged with another.
std::string toUtf8(std::u16string_view text);

}  // namespace recompose
