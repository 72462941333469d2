#pragma once
// Running a program as a child process; one implementation file per platform.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace recompose {

// Finds `name` on the search path by the platform's rules for executables and returns the path
// to start it by. A match reached through the current directory or a relative search-path entry
// is refused, unless the first match on the search path is that very file.
Result<std::string> findExecutable(std::string_view name);

// Runs `program`, found by findExecutable, with `args` passed as separate arguments and no shell.
// Standard input and standard error are on the null device; standard output is appended to `out`
// while the child runs. Succeeds when the child ends with exit code 0.
Status runProgram(std::string_view program, const std::vector<std::string>& args, std::string& out);

}  // namespace recompose
