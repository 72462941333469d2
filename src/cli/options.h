// SPDX-License-Identifier: Apache-2.0
#pragma once
// The command line: the options, defined once in a table that the parser and the usage text both
// read; help and -version; option errors and the usage text.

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

// One option of the table.
struct OptionSpec {
  enum class Kind {
    Flag,     // a boolean: alone, or "=" and a truth value; never the next argument
    Text,     // a value: after "=", or the next argument whatever it holds
    Help,     // ends the parse: the usage text
    Version,  // ends the parse: the version
  };
  std::string_view name;  // without its dash
  Kind kind;
  bool Options::*flag = nullptr;         // where a Flag goes
  std::string Options::*text = nullptr;  // where a Text goes
  std::string_view manualValue;          // the manual page's name of a Text's value ("stack")
  std::string_view usage;                // its line in the usage text; empty: not listed there
  std::string_view defaultText;          // a Text's default, as the usage text shows it
};

// Every option, in the usage text's order (byte order of the names).
std::span<const OptionSpec> optionTable();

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

// The usage text, every line ending in a line feed, naming the program as `programName`.
std::string usageText(std::string_view programName);

// "recompose VERSION" and a line feed, the version being the build's project version.
std::string versionText();

}  // namespace recompose
