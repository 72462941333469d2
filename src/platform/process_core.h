// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the runners of every platform share, for their implementation files only: the texts of
// their errors, and the start that each platform provides behind runProgram.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace recompose::runner {

// exec: "NAME": executable file not found in SEARCH_PATH, the search path named as the platform
// names it ("$PATH", "%PATH%").
Error notFound(std::string_view name, std::string_view searchPath);

// exec: "NAME": cannot run executable found relative to current directory
Error relativeMatch(std::string_view name);

// fork/exec PROGRAM: REASON
Error startFailure(std::string_view program, std::string_view reason);

// "argument N WHAT", N counting the arguments after the program's name from 1.
std::string argumentReason(std::size_t index, std::string_view what);

// Starts the child, drains its output into `out` and waits for it; the arguments hold no NUL byte.
Status startAndWait(std::string_view program, const std::vector<std::string>& args,
                    std::string& out);

}  // namespace recompose::runner
