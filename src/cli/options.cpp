// SPDX-License-Identifier: Apache-2.0
#include "cli/options.h"

#include <cstddef>

namespace recompose {

ParsedCommandLine parseOptions(std::span<const std::string> args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg.size() < 2 || arg[0] != '-' || arg == "--") break;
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
    } else if (name == "h" || name == "help") {
      return HelpRequest{};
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

std::string usageText(std::string_view programName) {
  std::string text = "Usage of ";
  text += programName;
  text +=
      ":\n"
      "  -o string\n"
      "    \tSpecify the output file for the YAML. (default \"";
  text += kDefaultOutputFile;
  text +=
      "\")\n"
      "  -s string\n"
      "    \tSpecify the stack or project name to export.\n";
  return text;
}

}  // namespace recompose
