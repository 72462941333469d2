// SPDX-License-Identifier: Apache-2.0
#pragma once
// The natural key order in which every mapping's keys are written.

#include <string_view>

namespace recompose {

// True when key `a` comes before key `b`: code points compare one by one, letters after every
// other character, and runs of decimal digits by their value (web9 before web10). Bytes outside
// well-formed UTF-8 read as U+FFFD. Not a strict weak ordering for every set of keys (01, 0a and 1
// form a cycle), so sort only with an algorithm that tolerates that.
bool naturalKeyLess(std::string_view a, std::string_view b);

}  // namespace recompose
