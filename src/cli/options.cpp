// SPDX-License-Identifier: Apache-2.0
#include "cli/options.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

namespace recompose {

namespace {

using Kind = OptionSpec::Kind;

// The names sort as bytes, as the usage text lists them; -h and -help are not listed there.
constexpr std::array kOptions{
    OptionSpec{"all", Kind::Flag, &Options::all, nullptr, "",
               "With -full, capture the whole host into the folder that -o names.", ""},
    OptionSpec{"full", Kind::Flag, &Options::full, nullptr, "",
               "Write everything needed to recreate the stack.", ""},
    OptionSpec{"h", Kind::Help, nullptr, nullptr, "", "", ""},
    OptionSpec{"help", Kind::Help, nullptr, nullptr, "", "", ""},
    OptionSpec{"o", Kind::Text, nullptr, &Options::outputFile, "file",
               "Specify the output file for the YAML.", kDefaultOutputFile},
    OptionSpec{"s", Kind::Text, nullptr, &Options::stackName, "stack",
               "Specify the stack or project name to export.", ""},
    OptionSpec{"version", Kind::Version, nullptr, nullptr, "", "Print the version and exit.", ""},
};

const OptionSpec* findOption(std::string_view name) {
  const auto spec = std::find_if(kOptions.begin(), kOptions.end(),
                                 [&](const OptionSpec& option) { return option.name == name; });
  return spec == kOptions.end() ? nullptr : &*spec;
}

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

std::span<const OptionSpec> optionTable() {
  return kOptions;
}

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

    const OptionSpec* option = findOption(name);
    if (option == nullptr) {
      return OptionError{"flag provided but not defined: -" + std::string(name)};
    }
    switch (option->kind) {
      case Kind::Help:
        return HelpRequest{};
      case Kind::Version:
        return VersionRequest{};
      case Kind::Flag: {
        // A boolean flag never takes the next argument: only "=" gives it a value.
        const std::optional<bool> on = hasValue ? parseBool(value) : true;
        if (!on) {
          return OptionError{"invalid boolean value \"" + std::string(value) + "\" for -" +
                             std::string(name) + ": parse error"};
        }
        options.*option->flag = *on;
        break;
      }
      case Kind::Text:
        if (!hasValue) {
          if (i + 1 == args.size()) {
            return OptionError{"flag needs an argument: -" + std::string(name)};
          }
          value = args[++i];
        }
        (options.*option->text).assign(value);
        if (option->text == &Options::outputFile) options.outputGiven = true;
        break;
    }
  }
  return options;
}

std::string usageText(std::string_view programName) {
  std::string text = "Usage of ";
  text += programName;
  text += ":\n";
  for (const OptionSpec& option : kOptions) {
    if (option.usage.empty()) continue;
    text += "  -";
    text += option.name;
    if (option.kind == Kind::Text) text += " string";
    text += "\n    \t";
    text += option.usage;
    if (!option.defaultText.empty()) {
      text += " (default \"";
      text += option.defaultText;
      text += "\")";
    }
    text += '\n';
  }
  text +=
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
