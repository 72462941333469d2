#pragma once
// The errors of the search for a program: the same on every platform but for how each names its
// search path.

#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"

namespace recompose {

inline constexpr std::string_view kRelativeMatchReason =
    "cannot run executable found relative to current directory";

// exec: "NAME": REASON
inline Error lookupError(std::string_view name, std::string_view reason) {
  std::string message = "exec: \"";
  message += name;
  message += "\": ";
  message += reason;
  return Error{std::move(message)};
}

}  // namespace recompose
