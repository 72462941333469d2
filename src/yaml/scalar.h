// SPDX-License-Identifier: Apache-2.0
#pragma once
// Writes one text of the document as a YAML scalar: plain, single-quoted, double-quoted, literal
// block, or Base64 under !!binary, folded at the preferred width where the form allows.

#include <cstddef>
#include <string>
#include <string_view>

namespace recompose {

// Where the layout puts a text. Only simple keys differ: they never fold and never take the
// literal block form.
enum class ScalarPlace { SimpleKey, ExplicitKey, MappingValue, ListItem };

inline constexpr std::size_t kPreferredWidth = 80;
inline constexpr std::size_t kLongestSimpleKey = 128;

// Whether a key may stand in the simple form "key: value": no line break, and at most 128 bytes
// (for a !!binary key, its one-line Base64 text plus the tag).
bool isSimpleKey(std::string_view key);

// Appends `text` to `out`, its first character at `column` and any continuation lines indented by
// `indent`. Without `foldPlain`, a plain text stays on one line however long. Returns true when
// the text has ended its own last line, as a literal block ending in a line break does.
bool writeScalar(std::string& out, std::string_view text, ScalarPlace place, std::size_t column,
                 std::size_t indent, bool foldPlain = true);

}  // namespace recompose
