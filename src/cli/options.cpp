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
    } else if (name == "full" || name == "all") {
      // A boolean flag never takes the next argument: only "=" gives it a value.
      std::optional<bool> flag = hasValue ? parseBool(value) : true;
      if (!flag) {
        return OptionError{"invalid boolean value \"" + std::string(value) + "\" for -" +
                           std::string(name) + ": parse error"};
      }
      (name == "full" ? options.full : options.all) = *flag;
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
    if (target == &options.outputFile) options.outputGiven = true;
  }
  return options;
}

std::string conflictOf(const Options& options) {
  if (options.all) {
    if (!options.full) return "-all goes with -full: recompose -full -all -o DIR";
    if (!options.stackName.empty()) return "-all and -s do not go together: -all takes every stack";
    if (!options.names.empty())
      return "-all and container names do not go together: -all takes every container";
    if (!options.outputGiven || options.outputFile.empty())
      return "-all needs -o DIR: the folder to write the host into";
    if (options.outputFile == "-") return "-all writes a folder, not standard output: give -o DIR";
  }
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
      "  -all\n"
      "    \tWith -full, capture the whole host into the folder that -o names.\n"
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
  text +=
      "With -all, every compose project, swarm stack and container, and a\n"
      "restore.sh that brings them back on an empty engine:\n"
      "  ";
  text += programName;
  text += " -full -all -o DIR\n";
  return text;
}

std::string versionText() {
  return "recompose " RECOMPOSE_VERSION "\n";
}

}  // namespace recompose
