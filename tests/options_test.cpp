// SPDX-License-Identifier: Apache-2.0
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "test_support.h"

namespace recompose {
namespace {

using test_support::NameBy;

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
  const auto* options = std::get_if<Options>(&parsed);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->stackName, GetParam().stackName);
  EXPECT_EQ(options->outputFile, GetParam().outputFile);
}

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

TEST(ParseOptions, RecognisesHelpInEveryForm) {
  for (std::string form : {"-h", "--h", "-help", "--help", "-h=", "-help=1", "--help=x=y"}) {
    std::vector<std::string> args{"-s", "web", form, "-x"};
    EXPECT_TRUE(std::holds_alternative<HelpRequest>(parseOptions(args))) << form;
  }
}

TEST(ParseOptions, StopsAtTheFirstOptionError) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  for (const auto& [args, message] : std::vector<Case>{
           {{"---s"}, "bad flag syntax: ---s"},
           {{"-=x"}, "bad flag syntax: -=x"},
           {{"--=x"}, "bad flag syntax: --=x"},
           {{"-x", "-h"}, "flag provided but not defined: -x"},
           {{"-S", "web"}, "flag provided but not defined: -S"},
           {{"--output=a=b"}, "flag provided but not defined: -output"},
           {{"-s"}, "flag needs an argument: -s"},
           {{"-s", "a", "--o"}, "flag needs an argument: -o"},
       }) {
    ParsedCommandLine parsed = parseOptions(args);
    const auto* error = std::get_if<OptionError>(&parsed);
    ASSERT_NE(error, nullptr) << message;
    EXPECT_EQ(error->message, message);
  }
}

TEST(UsageText, ListsBothOptions) {
  EXPECT_EQ(usageText("./recompose"),
            "Usage of ./recompose:\n"
            "  -o string\n"
            "    \tSpecify the output file for the YAML. (default \"docker-compose.yml\")\n"
            "  -s string\n"
            "    \tSpecify the stack or project name to export.\n");
}

}  // namespace
}  // namespace recompose
