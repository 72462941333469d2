// SPDX-License-Identifier: Apache-2.0
#include "compose/success_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "test_support.h"

namespace recompose {
namespace {

using test_support::NameBy;

// Checks the one line of text that reports where a compose file went, for a stack and for a list
// of containers. Each half is a table: a row holds the inputs and the whole expected line with its
// newline, and the parameterised test calls the function and compares the two exactly. A target is
// a path, with a flag after it for standard output; the flag decides the wording, and a path of
// "-" alone does not. NameBy builds the test's name from the row's number and its name member, so
// the first row runs as 0_AFile.
struct StackCase {
  std::string name;
  std::string stack;
  OutputTarget target;
  std::string line;
};

// A failing case shows the line it expected, not the bytes of the record.
void PrintTo(const StackCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.line);
}

class StackSuccessLine : public ::testing::TestWithParam<StackCase> {};

TEST_P(StackSuccessLine, SaysWhereTheFileWent) {
  EXPECT_EQ(stackSuccessLine(GetParam().stack, GetParam().target), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StackSuccessLine,
    ::testing::Values(
        StackCase{"AFile",
                  "shop",
                  {"shop.yml"},
                  "docker-compose.yml generated successfully for stack 'shop' in shop.yml\n"},
        // The default mode writes "-o -" to a file of that name, and says so.
        StackCase{"AFileNamedDash",
                  "shop",
                  {"-"},
                  "docker-compose.yml generated successfully for stack 'shop' in -\n"},
        StackCase{"StandardOutput",
                  "blog",
                  {"-", true},
                  "docker-compose.yml generated successfully for stack 'blog' to standard "
                  "output\n"},
        StackCase{"PathWithBlanks",
                  "a b",
                  {"/tmp/my dir/x.yml"},
                  "docker-compose.yml generated successfully for stack 'a b' in /tmp/my "
                  "dir/x.yml\n"}),
    NameBy<&StackCase::name>());

struct ContainersCase {
  std::string name;
  std::vector<std::string> containers;
  OutputTarget target;
  std::string line;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// ContainersCase; without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const ContainersCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.line);
}

class ContainersSuccessLine : public ::testing::TestWithParam<ContainersCase> {};

TEST_P(ContainersSuccessLine, CountsAndNamesThem) {
  std::vector<ContainerDetails> containers;
  for (const std::string& name : GetParam().containers) {
    // Only Name is filled and the other members keep their defaults, so the line can depend on
    // nothing else that differs between containers.
    containers.emplace_back();
    containers.back().Name = name;
  }
  EXPECT_EQ(containersSuccessLine(containers, GetParam().target), GetParam().line);
}

// Names are printed in the order given: web, db, api is not sorted. One name takes "container",
// two or three take "containers", whatever the target is.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContainersSuccessLine,
    ::testing::Values(
        ContainersCase{"One",
                       {"weird"},
                       {"weird.yml"},
                       "docker-compose.yml generated successfully for container 'weird' in "
                       "weird.yml\n"},
        ContainersCase{"Several",
                       {"web", "db", "api"},
                       {"app.yml"},
                       "docker-compose.yml generated successfully for containers 'web', 'db', "
                       "'api' in app.yml\n"},
        ContainersCase{"OneToStandardOutput",
                       {"web"},
                       {"-", true},
                       "docker-compose.yml generated successfully for container 'web' to "
                       "standard output\n"},
        ContainersCase{"TwoToStandardOutput",
                       {"web", "db"},
                       {"-", true},
                       "docker-compose.yml generated successfully for containers 'web', 'db' to "
                       "standard output\n"}),
    NameBy<&ContainersCase::name>());

}  // namespace
}  // namespace recompose
