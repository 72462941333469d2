// SPDX-License-Identifier: Apache-2.0
#include "cli/options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cli/command.h"
#include "test_support.h"

namespace recompose {
namespace {

using test_support::NameBy;

// What one command line must give. An option that is absent from args keeps its default: no stack
// name, and "docker-compose.yml" as the output.
struct ValuesCase {
  std::vector<std::string> args;
  std::string stackName;
  std::string outputFile;
};

// A failing case shows its args, not the bytes of the record.
void PrintTo(const ValuesCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.args);
}

class ParseOptionsValues : public ::testing::TestWithParam<ValuesCase> {};

TEST_P(ParseOptionsValues, TakesTheValues) {
  ParsedCommandLine parsed = parseOptions(GetParam().args);
  // get_if gives null when the variant holds a help request, a version request or an error, so the
  // assertion has to come before the first use of the pointer.
  const auto* options = std::get_if<Options>(&parsed);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->stackName, GetParam().stackName);
  EXPECT_EQ(options->outputFile, GetParam().outputFile);
}

// A value given with "=" starts after the first one, so "-s=a=b" names the stack "a=b", and "-o="
// replaces the default with an empty text. A value given as the next argument is taken whatever it
// looks like, even "-o" or "--". Of repeated options the last wins, with one dash or two. "-" and
// an empty argument are not options, so the "-x" behind them is never judged.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseOptionsValues,
    ::testing::Values(ValuesCase{{}, "", "docker-compose.yml"},
                      ValuesCase{{"-s", "web", "-o", "out.yml"}, "web", "out.yml"},
                      ValuesCase{{"--s=web", "--o=out.yml"}, "web", "out.yml"},
                      ValuesCase{{"-s=a=b", "-o="}, "a=b", ""},
                      ValuesCase{{"-s", "-o"}, "-o", "docker-compose.yml"},
                      ValuesCase{{"-o", "", "-s", "--"}, "--", ""},
                      ValuesCase{{"-s", "a", "-s", "b", "-o", "x", "--o", "y"}, "b", "y"},
                      // Parsing stops at the first argument that is not an option, and at "--".
                      ValuesCase{{"-o", "x", "web", "-s", "web"}, "", "x"},
                      ValuesCase{{"-s", "a", "--", "-s", "b"}, "a", "docker-compose.yml"},
                      ValuesCase{{"-s", "a", "-", "-x"}, "a", "docker-compose.yml"},
                      ValuesCase{{"", "-x"}, "", "docker-compose.yml"}),
    NameBy<&ValuesCase::args>());

// Everything from the first argument that is not an option becomes a name, including later texts
// that look like options. The "--" that ends the options is dropped, but only that one: "-full --
// -web --" leaves the names "-web" and "--". An empty argument and "-" end the options as well,
// yet stay as names.
TEST(ParseOptions, TakesTheArgumentsAfterTheOptionsAsNames) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> names;
  };
  for (const auto& [args, names] : std::vector<Case>{
           {{"-full"}, {}},
           {{"-full", "-o", "app.yml", "web", "db"}, {"web", "db"}},
           {{"-full", "web", "-s", "x"}, {"web", "-s", "x"}},
           {{"-full", "--", "-web", "--"}, {"-web", "--"}},
           {{"--"}, {}},
           {{"", "-x"}, {"", "-x"}},
           {{"-", "db"}, {"-", "db"}},
       }) {
    ParsedCommandLine parsed = parseOptions(args);
    const auto* options = std::get_if<Options>(&parsed);
    ASSERT_NE(options, nullptr) << ::testing::PrintToString(args);
    EXPECT_EQ(options->names, names) << ::testing::PrintToString(args);
  }
}

// parseOptions accepts these combinations; it is resolveCommand that refuses them, so each case
// must first parse into Options. An empty conflict stands for a command that resolves.
TEST(ParseOptions, AStackAndContainerNamesDoNotGoTogetherWithFull) {
  const std::string why =
      "-s and container names do not go together: export a stack or name its containers";
  struct Case {
    std::vector<std::string> args;
    std::string conflict;
  };
  // The order of -s and -full does not matter, and an empty stack name counts as none: "-full -s
  // "" web" is no conflict.
  for (const auto& [args, conflict] : std::vector<Case>{
           {{"-full", "-s", "shop", "web"}, why},
           {{"-s=shop", "-full", "--", "web"}, why},
           {{"-full", "-s", "", "web"}, ""},
           {{"-s", "shop", "web"}, ""},  // without -full the names are ignored
           {{"-full", "-s", "shop"}, ""},
       }) {
    ParsedCommandLine parsed = parseOptions(args);
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    const Result<Command> command = resolveCommand(std::get<Options>(parsed));
    // error() is asked for only when the command failed; a success is compared as the empty text.
    EXPECT_EQ(command.ok() ? "" : command.error().message, conflict)
        << ::testing::PrintToString(args);
  }
}

// As with -s and names, the single options parse and the combination is judged by resolveCommand.
// The value of a flag counts, not its presence: "-all=false" asks for nothing, and "-full=0 -all"
// is refused as if -full were absent.
TEST(ParseOptions, AllGoesWithFullAndAFolderAlone) {
  struct Case {
    std::vector<std::string> args;
    std::string conflict;
  };
  // The default output file does not serve as the folder: "-full -all" is refused, while "-o
  // docker-compose.yml" written out is accepted. The two differ only in whether -o was given, so
  // the options must carry that beside the path. An empty path is refused like a missing one, and
  // "-" is refused although -full without -all takes it for standard output.
  for (const auto& [args, conflict] : std::vector<Case>{
           {{"-full", "-all", "-o", "backup"}, ""},
           {{"-all", "--full=true", "--o=backup/"}, ""},
           {{"-full", "-all=false"}, ""},
           {{"-all", "-o", "backup"}, "-all goes with -full: recompose -full -all -o DIR"},
           {{"-full=0", "-all", "-o", "backup"},
            "-all goes with -full: recompose -full -all -o DIR"},
           {{"-full", "-all", "-o", "backup", "-s", "shop"},
            "-all and -s do not go together: -all takes every stack"},
           {{"-full", "-all", "-o", "backup", "web"},
            "-all and container names do not go together: -all takes every container"},
           {{"-full", "-all"}, "-all needs -o DIR: the folder to write the host into"},
           {{"-full", "-all", "-o", ""}, "-all needs -o DIR: the folder to write the host into"},
           {{"-full", "-all", "-o", "docker-compose.yml"}, ""},
           {{"-full", "-all", "-o", "-"}, "-all writes a folder, not standard output: give -o DIR"},
       }) {
    ParsedCommandLine parsed = parseOptions(args);
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    const Result<Command> command = resolveCommand(std::get<Options>(parsed));
    EXPECT_EQ(command.ok() ? "" : command.error().message, conflict)
        << ::testing::PrintToString(args);
  }
}

// Help needs no valid value: whatever follows "=" is ignored.
TEST(ParseOptions, RecognisesHelpInEveryForm) {
  for (std::string form : {"-h", "--h", "-help", "--help", "-h=", "-help=1", "--help=x=y"}) {
    // The undefined "-x" stands behind the help form, so a parser that read on would report an
    // error instead of the request.
    std::vector<std::string> args{"-s", "web", form, "-x"};
    EXPECT_TRUE(std::holds_alternative<HelpRequest>(parseOptions(args))) << form;
  }
}

// A message about a name or a value shows the option with one dash, however it was written:
// "--output=a=b" is reported as "-output". Bad syntax is quoted as it was given, dashes included.
TEST(ParseOptions, StopsAtTheFirstOptionError) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The first fault ends the parsing, so the "-h" after "-x" or "--full=yes" is not reached. Names
  // are matched whole and by case: "-fu", "-versions" and "-Full" are all undefined. So are
  // boolean values: "true " with a blank, "tRUE" and an empty value are refused, and "-full=1=1"
  // has the value "1=1".
  for (const auto& [args, message] : std::vector<Case>{
           {{"---s"}, "bad flag syntax: ---s"},
           {{"-=x"}, "bad flag syntax: -=x"},
           {{"--=x"}, "bad flag syntax: --=x"},
           {{"-x", "-h"}, "flag provided but not defined: -x"},
           {{"-S", "web"}, "flag provided but not defined: -S"},
           {{"--output=a=b"}, "flag provided but not defined: -output"},
           {{"-s"}, "flag needs an argument: -s"},
           {{"-s", "a", "--o"}, "flag needs an argument: -o"},
           {{"-full="}, "invalid boolean value \"\" for -full: parse error"},
           {{"--full=yes", "-h"}, "invalid boolean value \"yes\" for -full: parse error"},
           {{"-full=true "}, "invalid boolean value \"true \" for -full: parse error"},
           {{"-full=tRUE"}, "invalid boolean value \"tRUE\" for -full: parse error"},
           {{"-full=2"}, "invalid boolean value \"2\" for -full: parse error"},
           {{"-full=1=1"}, "invalid boolean value \"1=1\" for -full: parse error"},
           {{"-Full"}, "flag provided but not defined: -Full"},
           {{"-fu"}, "flag provided but not defined: -fu"},
           {{"-versions"}, "flag provided but not defined: -versions"},
           {{"-v"}, "flag provided but not defined: -v"},
       }) {
    ParsedCommandLine parsed = parseOptions(args);
    const auto* error = std::get_if<OptionError>(&parsed);
    ASSERT_NE(error, nullptr) << message;
    EXPECT_EQ(error->message, message);
  }
}

// The stack name is here to show how far the parsing got: it stays empty when an argument before
// -s ended the options.
struct FullCase {
  std::vector<std::string> args;
  bool full;
  std::string stackName;
};

// GoogleTest finds this overload through the type's namespace; without it a failing case would be
// printed as raw bytes.
void PrintTo(const FullCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.args);
}

class ParseOptionsFull : public ::testing::TestWithParam<FullCase> {};

TEST_P(ParseOptionsFull, IsABooleanFlag) {
  ParsedCommandLine parsed = parseOptions(GetParam().args);
  const auto* options = std::get_if<Options>(&parsed);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->full, GetParam().full);
  EXPECT_EQ(options->stackName, GetParam().stackName);
}

// Six spellings turn the flag on (1, t, T, true, TRUE, True) and six turn it off (0, f, F, false,
// FALSE, False). Because the flag takes a value only after "=", the word in "-full false -s web"
// is a name: full stays true, the options end there, and the stack name stays empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseOptionsFull,
    ::testing::Values(
        FullCase{{}, false, ""}, FullCase{{"-full"}, true, ""}, FullCase{{"--full"}, true, ""},
        FullCase{{"-full=1"}, true, ""}, FullCase{{"-full=t"}, true, ""},
        FullCase{{"-full=T"}, true, ""}, FullCase{{"-full=true"}, true, ""},
        FullCase{{"--full=TRUE"}, true, ""}, FullCase{{"-full=True"}, true, ""},
        FullCase{{"-full=0"}, false, ""}, FullCase{{"-full=f"}, false, ""},
        FullCase{{"-full=F"}, false, ""}, FullCase{{"-full=false"}, false, ""},
        FullCase{{"-full=FALSE"}, false, ""}, FullCase{{"--full=False"}, false, ""},
        // The last one given wins.
        FullCase{{"-full", "-full=0"}, false, ""}, FullCase{{"-full=F", "--full"}, true, ""},
        // It never takes the next argument, which may then stop the parsing.
        FullCase{{"-full", "-s", "web"}, true, "web"},
        FullCase{{"-full", "false", "-s", "web"}, true, ""},
        FullCase{{"-full", "", "-s", "web"}, true, ""},
        // As another option's value it is only a text.
        FullCase{{"-s", "-full"}, false, "-full"}, FullCase{{"-s", "--full=x"}, false, "--full=x"},
        FullCase{{"-s", "web", "--", "-full"}, false, "web"}),
    NameBy<&FullCase::args>());

// Like help, version is a request and not a boolean: "--version=false" still asks for it.
TEST(ParseOptions, RecognisesVersionInEveryFormAtItsPlace) {
  for (std::string form :
       {"-version", "--version", "-version=", "--version=false", "-version=x=y"}) {
    // Valid options may come before the request and are given up for it; the undefined "-x" and
    // the "-h" after it are not reached.
    std::vector<std::string> args{"-full", "-s", "web", form, "-x", "-h"};
    EXPECT_TRUE(std::holds_alternative<VersionRequest>(parseOptions(args))) << form;
  }
  // Whatever comes first of help, version and an option error decides.
  EXPECT_TRUE(std::holds_alternative<HelpRequest>(
      parseOptions(std::vector<std::string>{"-h", "-version"})));
  EXPECT_TRUE(std::holds_alternative<OptionError>(
      parseOptions(std::vector<std::string>{"-full=yes", "-version"})));
  // Here "-version" is the value of -s, so it names a stack and requests nothing.
  EXPECT_TRUE(
      std::holds_alternative<Options>(parseOptions(std::vector<std::string>{"-s", "-version"})));
  // "version" without a dash ends the options, which makes the "-version" after it a plain name.
  EXPECT_TRUE(std::holds_alternative<Options>(
      parseOptions(std::vector<std::string>{"version", "-version"})));
}

// The whole text is compared, so a change to an option's description, a default or the line breaks
// has to be made here too. The program name passed in appears in the first line and again in both
// example commands. Each description is set off by four spaces and a tab.
TEST(UsageText, ListsTheOptionsInByteOrder) {
  EXPECT_EQ(usageText("./recompose"),
            "Usage of ./recompose:\n"
            "  -all\n"
            "    \tWith -full, capture the whole host into the folder that -o names.\n"
            "  -full\n"
            "    \tWrite everything needed to recreate the stack.\n"
            "  -o string\n"
            "    \tSpecify the output file for the YAML. (default \"docker-compose.yml\")\n"
            "  -s string\n"
            "    \tSpecify the stack or project name to export.\n"
            "  -version\n"
            "    \tPrint the version and exit.\n"
            "With -full, the arguments after the options name the containers to\n"
            "export, by name, ID or unique ID prefix (\"--\" before a name that\n"
            "begins with \"-\"):\n"
            "  ./recompose -full [-o file] NAME...\n"
            "With -all, every compose project, swarm stack and container, and a\n"
            "restore.sh that brings them back on an empty engine:\n"
            "  ./recompose -full -all -o DIR\n");
}

// The options resolve once into the mode and the output, whose stream the success line follows.
TEST(ResolveCommand, NamesTheModeAndTheOutput) {
  // The path and standardOutput are checked apart, because the path "-" alone does not tell
  // whether a file or the stream is meant.
  struct Case {
    std::vector<std::string> args;
    Mode mode;
    std::string path;
    bool standardOutput;
  };
  // With -full, a stack name gives Recreate, container names give Containers, and neither gives
  // RecreateListing. Without it the names play no part: "-s web db" is an Export like "-s web".
  // "-" means standard output only when -full is in force, so "-full=false" makes it a file again;
  // with -full, "./-" still reaches a file of that name.
  for (const auto& [args, mode, path, standardOutput] : std::vector<Case>{
           {{}, Mode::Listing, "docker-compose.yml", false},
           {{"-o", "-"}, Mode::Listing, "-", false},
           {{"-s", "web", "-o", "-"}, Mode::Export, "-", false},  // a file named "-"
           {{"-s", "web", "db"}, Mode::Export, "docker-compose.yml", false},
           {{"-full"}, Mode::RecreateListing, "docker-compose.yml", false},
           {{"-full", "-s", "web", "-o", "-"}, Mode::Recreate, "-", true},
           {{"-full", "-s", "web", "-o", "./-"}, Mode::Recreate, "./-", false},
           {{"-full", "-o", "-", "db"}, Mode::Containers, "-", true},
           {{"-full=false", "-s", "web", "-o", "-"}, Mode::Export, "-", false},
       }) {
    ParsedCommandLine parsed = parseOptions(args);
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << ::testing::PrintToString(args);
    const Result<Command> command = resolveCommand(std::get<Options>(parsed));
    // The value may be read only once the command is known to have resolved, so this check ends
    // the test rather than going on.
    ASSERT_TRUE(command.ok()) << ::testing::PrintToString(args);
    EXPECT_EQ(command.value().mode, mode) << ::testing::PrintToString(args);
    EXPECT_EQ(command.value().output.path, path) << ::testing::PrintToString(args);
    EXPECT_EQ(command.value().output.standardOutput, standardOutput)
        << ::testing::PrintToString(args);
  }
}

// The manual page's OPTIONS section names exactly the options of the table, each value option
// with the table's name of its value ("-s stack").
TEST(OptionTable, IsWhatTheManualPageLists) {
  std::ifstream page(RECOMPOSE_MANUAL_PAGE);
  // A page that cannot be opened would otherwise look like one that lists no options, and the sets
  // would differ for a misleading reason.
  ASSERT_TRUE(page) << RECOMPOSE_MANUAL_PAGE;
  std::set<std::string> listed;
  std::string line;
  // Two states steer the reading: inOptions holds from the OPTIONS heading to the next section
  // heading, and term is set for the single line after a ".TP", which carries the options of an
  // entry.
  bool inOptions = false;
  bool term = false;
  while (std::getline(page, line)) {
    // Each section heading decides anew, so the one after OPTIONS switches the reading off again.
    if (line.starts_with(".SH ")) inOptions = line == ".SH OPTIONS";
    if (!inOptions) continue;
    if (line == ".TP") {
      term = true;
      continue;
    }
    if (!term) continue;
    // Cleared before the line is taken apart, so the description lines that follow are skipped
    // until the next ".TP".
    term = false;
    // ".B \-full", ".BI \-s " stack"", ".BR \-h ", " \-help": the options of one entry.
    std::istringstream words(line.substr(line.find(' ') + 1));
    std::string word;
    // The option read last, not stored yet because the name of its value may still follow.
    std::string pending;
    while (words >> word) {
      // The page writes a dash as "\-", two characters that substr(2) removes. A new option closes
      // the one before it: for ".BR \-h ", " \-help" the words are "\-h", "\",", "\"" and
      // "\-help", so "h" is stored when "\-help" arrives, and "help" is then pending.
      if (word.starts_with("\\-")) {
        if (!pending.empty()) listed.insert(pending);
        pending = word.substr(2);
      } else if (word == "\"" || word == "\",") {
        continue;
      } else if (!pending.empty()) {
        // A value may have a quote attached: ".BI \-s " stack"" splits into "\-s", a lone quote
        // and "stack\"". The lone quote is passed over, the last word loses its quote, and the
        // pending entry becomes "s stack".
        std::string value = word;
        std::erase(value, '"');
        if (!value.empty() && value != ",") pending += " " + value;
      }
    }
    // The last option of a line has no other behind it to store it, so it is stored here.
    if (!pending.empty()) listed.insert(pending);
  }
  std::set<std::string> table;
  for (const OptionSpec& option : optionTable()) {
    // Built in the same form as the page's entries: the name without a dash and, for a text
    // option, one space and the name of its value. An option of another kind is the bare name.
    std::string entry(option.name);
    if (option.kind == OptionSpec::Kind::Text) entry += " " + std::string(option.manualValue);
    table.insert(entry);
  }
  // Comparing sets leaves the order of the page free, while an option that stands only on the page
  // or only in the table fails, as does a different name for its value.
  EXPECT_EQ(listed, table);
}

}  // namespace
}  // namespace recompose
