// SPDX-License-Identifier: Apache-2.0
#pragma once
// The command line: the -full, -s and -o options, help and -version, option errors and the usage
// text.

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace recompose {

inline constexpr std::string_view kDefaultOutputFile = "docker-compose.yml";

struct Options {
  std::string stackName;  // empty: list the stacks
  std::string outputFile{kDefaultOutputFile};
  bool full = false;  // recreate mode: everything needed to bring the stack back
  // The arguments after the options (after "--", if that ended them): with -full, the containers
  // to export by name; otherwise ignored.
  std::vector<std::string> names;
  bool all = false;          // with -full: the whole host, into the folder `outputFile`
  bool outputGiven = false;  // -o was given, so `outputFile` is no default
};

struct HelpRequest {};

// -version: print versionText().
struct VersionRequest {};

struct OptionError {
  std::string message;  // one line, without its line feed
};

using ParsedCommandLine = std::variant<Options, HelpRequest, VersionRequest, OptionError>;

// Parses the arguments that follow the program's name. Parsing stops at the first argument that
// is not an option, or at "--"; the rest are `names`.
ParsedCommandLine parseOptions(std::span<const std::string> args);

// Why `options` cannot run, in one line, or empty: -s names a stack, and container names are
// another export; the two do not go together. -all takes the whole host into the folder that -o
// names, and goes with -full alone.
std::string conflictOf(const Options& options);

// The usage text, every line ending in a line feed, naming the program as `programName`.
std::string usageText(std::string_view programName);

// "recompose VERSION" and a line feed, the version being the build's project version.
std::string versionText();

}  // namespace recompose
