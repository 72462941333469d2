#pragma once
// The type that a YAML 1.1 reader gives a text standing plain, by the rules this writer binds
// itself to: reserved words, numbers, timestamps.

#include <string_view>

namespace recompose {

enum class ImplicitType { String, Bool, Null, Int, Float, Timestamp, Merge };

// For well-formed UTF-8 text.
ImplicitType implicitType(std::string_view text);

// The sexagesimal shape (1:20, -3:25:45.5), which reads as a number although implicitType says
// string.
bool isBase60(std::string_view text);

}  // namespace recompose
