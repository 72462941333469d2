// SPDX-License-Identifier: Apache-2.0
// The POSIX runner's command-line room: a child given arguments up to the limit starts, one given
// more than the system takes does not; and how a child that fails ended, as text and as numbers.

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "test_support.h"

namespace recompose {
namespace {

namespace fs = std::filesystem;

class ProcessRoomTest : public test_support::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    if (const char* path = getenv("PATH")) savedPath_ = path;
  }
  void TearDown() override {
    if (savedPath_) {
      setenv("PATH", savedPath_->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
    TempDirTest::TearDown();
  }

  // A docker on PATH that prints how many arguments it got; a script, as wrappers are.
  void installCounter() {
    fs::path program = dir_ / "docker";
    std::ofstream(program) << "#!/bin/sh\necho $#\n";
    fs::permissions(program, fs::perms::owner_all);
    setenv("PATH", dir_.c_str(), 1);
  }

 private:
  std::optional<std::string> savedPath_;
};

TEST_F(ProcessRoomTest, ArgumentsUpToTheLimitStart) {
  installCounter();
  std::size_t room = commandLineLimit("docker");
  ASSERT_GE(room, 100000u);  // POSIX grants at least 4 KiB; every system here far more

  const std::string id = "0123456789ab";
  std::vector<std::string> args;
  std::size_t used = 0;
  while (used + commandLineCost(id) <= room) {
    args.push_back(id);
    used += commandLineCost(id);
  }
  std::string out;
  Status status = runCommand("docker", args, out);
  ASSERT_TRUE(status.ok()) << status.error().message;
  EXPECT_EQ(out, std::to_string(args.size()) + "\n");

  // Twice the room is more than any system takes.
  args.insert(args.end(), args.begin(), args.end());
  out.clear();
  EXPECT_FALSE(runCommand("docker", args, out).ok());
  EXPECT_EQ(out, "");
}

TEST_F(ProcessRoomTest, AnArgumentCostsItsBytesItsNulAndItsPointer) {
  EXPECT_EQ(commandLineCost(""), 1 + sizeof(char*));
  EXPECT_EQ(commandLineCost("sha256:0123"), 12 + sizeof(char*));
}

TEST_F(ProcessRoomTest, NoRoomForAProgramThatIsNotThere) {
  setenv("PATH", (dir_ / "missing").c_str(), 1);
  EXPECT_EQ(commandLineLimit("docker"), 0u);
}

// A caller that expects a certain ending (the client's 1 for a name it does not know) compares
// the numbers; the text is what the user reads.
TEST(ProcessEnding, GivesTheExitCodeOrTheSignalAsNumbers) {
  struct Case {
    const char* script;
    const char* message;
    unsigned long code;
    int signal;
  };
  const Case cases[] = {
      {"exit 1", "exit status 1", 1, 0},
      {"exit 125", "exit status 125", 125, 0},
      {"kill -TERM $$", "signal: terminated", 0, 15},
      {"kill -KILL $$", "signal: killed", 0, 9},
  };
  for (const Case& c : cases) {
    std::string out;
    const Status status = runProgram("/bin/sh", {"-c", c.script}, out);
    ASSERT_FALSE(status.ok()) << c.script;
    EXPECT_EQ(status.error().message, c.message);
    ASSERT_TRUE(status.error().exit.has_value()) << c.script;
    EXPECT_EQ(status.error().exit->code, c.code) << c.script;
    EXPECT_EQ(status.error().exit->signal, c.signal) << c.script;
  }
}

}  // namespace
}  // namespace recompose
