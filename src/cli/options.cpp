// SPDX-License-Identifier: Apache-2.0
#include "cli/options.h"

#include <array>
#include <cstddef>
#include <optional>

namespace recompose {

namespace {

// The spellings of a truth value that a boolean flag of this syntax accepts after "=".
std::optional<bool> parseBool(std::string_view text) {
  constexpr std::array<std::string_view, 6> kTrue{"1", "t", "T", "true", "TRUE", "True"};
  constexpr std::array<std::string_view, 6> kFalse{"0", "f", "F", "false", "FALSE", "False"};
  for (std::string_view word : kTrue) {
    if (text == word) return true;
  }
  for (std::string_view word : kFalse) {
    if (text == word) return false;
  }
  return std::nullopt;
}

}  // namespace

ParsedCommandLine parseOptions(std::span<const std::string> args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--") {
      options.names.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') {
      options.names.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    }
    std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return OptionError{"bad flag syntax: " + std::string(arg)};
    }

    std::string_view value;
    bool hasValue = false;
    if (std::size_t equals = name.find('='); equals != std::string_view::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
      hasValue = true;
    }

    std::string* target = nullptr;
    if (name == "s") {
      target = &options.stackName;
    } else if (name == "o") {
      target = &options.outputFile;
    } else if (name == "full") {
      // A boolean flag never takes the next argument: only "=" gives it a value.
      std::optional<bool> full = hasValue ? parseBool(value) : true;
      if (!full) {
        return OptionError{"invalid boolean value \"" + std::string(value) + "\" for -" +
                           std::string(name) + ": parse error"};
      }
      options.full = *full;
      continue;
    } else if (name == "h" || name == "help") {
      return HelpRequest{};
    } else if (name == "version") {
      return VersionRequest{};
    } else {
      return OptionError{"flag provided but not defined: -" + std::string(name)};
    }
    if (!hasValue) {
      if (i + 1 == args.size()) return OptionError{"flag needs an argument: -" + std::string(name)};
      value = args[++i];
    }
    target->assign(value);
  }
  return options;
}

std::string conflictOf(const Options& options) {
  if (options.full && !options.names.empty() && !options.stackName.empty()) {
    return "-s and container names do not go together: export a stack or name its containers";
  }
  return {};
}

std::string usageText(std::string_view programName) {
  std::string text = "Usage of ";
  text += programName;
  text +=
      ":\n"
      "  -full\n"
      "    \tWrite everything needed to recreate the stack.\n"
      "  -o string\n"
      "    \tSpecify the output file for the YAML. (default \"";
  text += kDefaultOutputFile;
  text +=
      "\")\n"
      "  -s string\n"
      "    \tSpecify the stack or project name to export.\n"
      "  -version\n"
      "    \tPrint the version and exit.\n"
      "With -full, the arguments after the options name the containers to\n"
      "export, by name, ID or unique ID prefix (\"--\" before a name that\n"
      "begins with \"-\"):\n"
      "  ";
  text += programName;
  text += " -full [-o file] NAME...\n";
  return text;
}

std::string versionText() {
  return "recompose " RECOMPOSE_VERSION "\n";
}

}  // namespace recompose
