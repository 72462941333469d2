// SPDX-License-Identifier: Apache-2.0
#pragma once
// The console and the process as main sees them; one implementation file per platform.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace recompose {

// Prepares the process's console before anything is written: a write to a closed output then
// fails quietly instead of ending the program.
void initConsole();

// The program's arguments as UTF-8 byte strings, argv[0] first, exactly as the system passed them.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Each call is one write of the whole text; a failed write goes unnoticed.
void writeStdout(std::string_view text);
void writeStderr(std::string_view text);

// writeStdout for a file written to standard output, which a failed write must not cut short
// unseen: the error is the system's reason ("No space left on device", "Broken pipe").
Status writeStdoutWhole(std::string_view text);

// writeStdout for what the run exists to print (the listing, the success line, the version),
// whose loss must not pass for success: the system's reason. A reader that has gone away (a
// closed pipe) asked for no more, and is no failure.
Status writeStdoutUnlessClosed(std::string_view text);

// The local date and time as "YYYY/MM/DD HH:MM:SS".
std::string localTimestamp();

}  // namespace recompose
