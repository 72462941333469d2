// SPDX-License-Identifier: Apache-2.0
// Fuzzes the option parser. The input is the argument list, arguments separated by NUL bytes, the
// first one standing for the program's name.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/command.h"
#include "cli/options.h"
#include "fuzz_support.h"

namespace {

using fuzz::check;
using recompose::HelpRequest;
using recompose::OptionError;
using recompose::Options;
using recompose::ParsedCommandLine;
using recompose::VersionRequest;

ParsedCommandLine parse(const std::vector<std::string>& args) {
  return recompose::parseOptions(std::span<const std::string>(args));
}

std::vector<std::string> with(std::vector<std::string> args,
                              std::initializer_list<std::string_view> more) {
  for (std::string_view arg : more)
    args.emplace_back(arg);
  return args;
}

bool sameOptions(const ParsedCommandLine& parsed, const Options& options) {
  const auto* other = std::get_if<Options>(&parsed);
  return other && other->stackName == options.stackName &&
         other->outputFile == options.outputFile && other->full == options.full;
}

std::vector<std::string> namesOf(const ParsedCommandLine& parsed) {
  const auto* options = std::get_if<Options>(&parsed);
  return options ? options->names : std::vector<std::string>{"(no options)"};
}

// The name of `arg` as an option (dashes and any "=value" removed), or nothing.
std::optional<std::string_view> optionName(std::string_view arg) {
  if (arg.size() < 2 || arg[0] != '-' || arg == "--") return std::nullopt;
  std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
  return name.substr(0, name.find('='));
}

// An error names one of the arguments in one of the three ways.
bool explains(std::string_view message, const std::vector<std::string>& args) {
  auto named = [&](std::string_view prefix, auto matches) {
    if (!message.starts_with(prefix)) return false;
    std::string_view rest = message.substr(prefix.size());
    for (const std::string& arg : args) {
      if (matches(rest, arg)) return true;
    }
    return false;
  };
  return named("bad flag syntax: ",
               [](std::string_view rest, std::string_view arg) {
                 return rest == arg &&
                        (arg.starts_with("---") || arg.starts_with("-=") || arg.starts_with("--="));
               }) ||
         named("flag provided but not defined: -",
               [](std::string_view rest, std::string_view arg) {
                 return optionName(arg) == rest && rest != "s" && rest != "o" && rest != "h" &&
                        rest != "help" && rest != "full" && rest != "all" && rest != "version";
               }) ||
         named("invalid boolean value \"",
               [](std::string_view rest, std::string_view arg) {
                 const std::size_t equals = arg.find('=');
                 const std::optional<std::string_view> flag = optionName(arg);
                 if ((flag != "full" && flag != "all") || equals == std::string_view::npos)
                   return false;
                 const std::string_view value = arg.substr(equals + 1);
                 return rest ==
                        std::string(value) + "\" for -" + std::string(*flag) + ": parse error";
               }) ||
         ((message == "flag needs an argument: -s" || message == "flag needs an argument: -o") &&
          !args.empty() && optionName(args.back()) == message.substr(message.size() - 1) &&
          args.back().find('=') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  for (std::size_t start = 0;;) {
    std::size_t end = input.find('\0', start);
    args.emplace_back(input.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::string program = args.front();
  args.erase(args.begin());

  std::string usage = recompose::usageText(program);
  check(usage.starts_with("Usage of " + program + ":\n") && usage.ends_with(" -full -all -o DIR\n"),
        "the usage text names the program");

  ParsedCommandLine parsed = parse(args);
  if (const auto* error = std::get_if<OptionError>(&parsed)) {
    check(explains(error->message, args), "an option error names the argument at fault");
    return 0;
  }
  if (std::holds_alternative<HelpRequest>(parsed)) {
    bool asked = false;
    for (const std::string& arg : args) {
      auto name = optionName(arg);
      asked = asked || (name && (*name == "h" || *name == "help"));
    }
    check(asked, "help only when asked for");
    return 0;
  }
  if (std::holds_alternative<VersionRequest>(parsed)) {
    bool asked = false;
    for (const std::string& arg : args) {
      auto name = optionName(arg);
      asked = asked || (name && *name == "version");
    }
    check(asked, "the version only when asked for");
    return 0;
  }

  const Options& options = std::get<Options>(parsed);
  check(sameOptions(parse(with(args, {"--", "-x", "-h"})), options), "nothing after \"--\" counts");
  check(sameOptions(parse(with(args, {"", "-x"})), options),
        "nothing after an empty argument counts");
  const bool stackAndNames = options.full && !options.names.empty() && !options.stackName.empty();
  // -all takes the whole host into a folder that -o names, and goes with -full alone.
  const bool allMisused = options.all && (!options.full || !options.stackName.empty() ||
                                          !options.names.empty() || !options.outputGiven ||
                                          options.outputFile.empty() || options.outputFile == "-");
  check(recompose::resolveCommand(options).ok() == !(stackAndNames || allMisused),
        "a stack and container names conflict only with -full, and -all only where misused");

  // Whether parsing ran to the end decides what an option appended after the arguments does.
  bool reachedEnd = std::holds_alternative<OptionError>(parse(with(args, {"-x"})));
  if (reachedEnd) {
    check(options.names.empty(), "no names where parsing ran to the end");
    check(namesOf(parse(with(args, {"--", "-x", "--"}))) == std::vector<std::string>{"-x", "--"},
          "the arguments after \"--\" are names, whatever they look like");
    check(namesOf(parse(with(args, {"web", "-s", "x"}))) ==
              std::vector<std::string>{"web", "-s", "x"},
          "the arguments from the first that is no option are names");
    std::string value(input.substr(0, input.size() % 7));
    check(sameOptions(parse(with(args, {"-s=" + value, "--o", "-" + value})),
                      Options{value, "-" + value, options.full, {}}),
          "values after \"=\" and in the next argument come back exactly, the last one winning");
    check(std::holds_alternative<HelpRequest>(parse(with(args, {"-help=" + value}))),
          "a help option asks for help");
    check(sameOptions(parse(with(args, {"--s", ""})),
                      Options{"", options.outputFile, options.full, {}}),
          "an empty next argument is a value");
  } else {
    check(sameOptions(parse(with(args, {"-s=x", "-h"})), options),
          "parsing stopped before the end");
    std::vector<std::string> more = options.names;
    more.insert(more.end(), {"-s=x", "-h"});
    check(namesOf(parse(with(args, {"-s=x", "-h"}))) == more,
          "what follows the names is more names");
  }
  return 0;
}
