// SPDX-License-Identifier: Apache-2.0
#pragma once
// The type that a YAML 1.1 reader gives a text standing plain, by the rules this writer binds
// itself to: reserved words, numbers (sexagesimal ones too), timestamps.

#include <string_view>

namespace recompose {

enum class ImplicitType { String, Bool, Null, Int, Float, Timestamp, Merge };

// For well-formed UTF-8 text. The sexagesimal numbers (1:20, -3:25:45.5) are Int and Float.
ImplicitType implicitType(std::string_view text);

}  // namespace recompose
