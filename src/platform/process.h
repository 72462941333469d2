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

// The room a child's command line has on this platform, and what one argument takes of it, both
// in the platform's own units: bytes with their pointers on POSIX, UTF-16 units of the quoted
// command line on Windows. The program's own name and the environment are already counted.
std::size_t commandLineLimit();
std::size_t commandLineCost(std::string_view argument);

// Looks `name` up as findExecutable does, at this call, then runs it as runProgram does.
Status runCommand(std::string_view name, const std::vector<std::string>& args, std::string& out);

}  // namespace recompose
