// SPDX-License-Identifier: Apache-2.0
#pragma once
// Running a program as a child process. What every platform shares is in process.cpp; the lookup
// on the search path and the starting, draining and waiting have one file per platform.

#include <cstddef>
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
// while the child runs. Succeeds when the child ends with exit code 0. An argument that holds a
// NUL byte is refused on every platform: the child would see it cut short.
Status runProgram(std::string_view program, const std::vector<std::string>& args, std::string& out);

// The room that the arguments of one child have when `name` runs, looked up as runCommand looks
// it up (0 when it is not found: the run will fail anyway), and what one argument takes of it,
// both in the platform's own units: bytes with their pointers on POSIX, UTF-16 units of the
// quoted command line on Windows. The program's path and the environment are already counted.
// Arguments whose costs add up to the limit fit on one command line.
std::size_t commandLineLimit(std::string_view name);
std::size_t commandLineCost(std::string_view argument);

// Looks `name` up as findExecutable does, at this call, then runs it as runProgram does.
Status runCommand(std::string_view name, const std::vector<std::string>& args, std::string& out);

}  // namespace recompose
