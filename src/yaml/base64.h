// SPDX-License-Identifier: Apache-2.0
#pragma once
// Base64 as RFC 4648 (section 4) defines it: the standard alphabet, "=" filling the last group.

#include <cstddef>
#include <string>
#include <string_view>

namespace recompose {

constexpr std::size_t base64Length(std::size_t bytes) {
  return (bytes + 2) / 3 * 4;
}

void appendBase64(std::string& out, std::string_view bytes);

}  // namespace recompose
