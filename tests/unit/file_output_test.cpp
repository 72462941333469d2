// SPDX-License-Identifier: Apache-2.0
// Whole-file output on POSIX systems: modes, the umask, and failures of each step.
#include "platform/file_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace recompose {
namespace {

namespace fs = std::filesystem;

using test_support::readFile;

using FileOutputTest = test_support::TempDirTest;

// These tests run writeWholeFile, replaceWholeFile, makeFolder and readWholeFile against real
// files below the fixture's dir_. Failures come back as a value whose message joins the step, the
// path and the system's reason, and the tests compare that text exactly. Writing in place keeps an
// existing file's mode, while replacing goes through a neighbouring temporary file and a rename.
// The mode test changes the umask, which belongs to the whole process, so it must put the old one
// back.
TEST_F(FileOutputTest, CreatesWithMode0644UnderTheUmask) {
  mode_t old = ::umask(022);
  // A umask of 022 cannot tell 0644 from 0666, as both end as 0644; the file made under 000
  // settles that.
  Status status = writeWholeFile((dir_ / "a.yml").string(), "x\n");
  ::umask(077);
  // 0644 without the bits of 077 leaves 0600.
  Status masked = writeWholeFile((dir_ / "b.yml").string(), "x\n");
  // With no umask at all, the mode asked for is all the file gets: 0644, not 0666.
  ::umask(000);
  Status unmasked = writeWholeFile((dir_ / "c.yml").string(), "x\n");
  ::umask(old);
  // The results are checked only after the umask is restored, since a failed ASSERT leaves the
  // test at once and later tests would inherit 000.
  ASSERT_TRUE(status.ok() && masked.ok() && unmasked.ok());
  EXPECT_EQ(fs::status(dir_ / "a.yml").permissions(), fs::perms(0644));
  EXPECT_EQ(fs::status(dir_ / "b.yml").permissions(), fs::perms(0600));
  EXPECT_EQ(fs::status(dir_ / "c.yml").permissions(), fs::perms(0644));
}

TEST_F(FileOutputTest, ExistingFileKeepsItsMode) {
  fs::path path = dir_ / "a.yml";
  // The unnamed stream closes at the end of the statement, so the old bytes are in the file before
  // the call under test.
  std::ofstream(path) << "old";
  // 0600 differs from the 0644 that a new file gets under a umask of 022, so deleting and
  // recreating the file would show.
  fs::permissions(path, fs::perms(0600));
  ASSERT_TRUE(writeWholeFile(path.string(), "new").ok());
  EXPECT_EQ(fs::status(path).permissions(), fs::perms(0600));
  EXPECT_EQ(readFile(path), "new");
}

TEST_F(FileOutputTest, EachStepNamesItselfThePathAndTheReason) {
  struct Case {
    std::string path;
    std::string message;
  };
  std::string dir = dir_.string();
  // The first three rows fail at the open. /dev/full opens normally and refuses the bytes with "No
  // space left on device", which is how the write step is reached without filling a disk.
  const Case cases[] = {
      {dir + "/none/a.yml", "open " + dir + "/none/a.yml: No such file or directory"},
      {dir, "open " + dir + ": Is a directory"},
      {"", "open : No such file or directory"},
      {"/dev/full", "write /dev/full: No space left on device"},
  };
  for (const Case& c : cases) {
    Status status = writeWholeFile(c.path, "services: {}\n");
    ASSERT_FALSE(status.ok()) << c.path;
    EXPECT_EQ(status.error().message, c.message);
  }
  // A failed open must not have created the parent folder on the way.
  EXPECT_FALSE(fs::exists(dir_ / "none"));
}

TEST_F(FileOutputTest, ReadOnlyFileIsRefusedAndKeepsItsContent) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  fs::path path = dir_ / "ro.yml";
  std::ofstream(path) << "old";
  fs::permissions(path, fs::perms(0444));
  Status status = writeWholeFile(path.string(), "new");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message, "open " + path.string() + ": Permission denied");
  // The refusal comes at the open, before anything is truncated, so the old content survives.
  EXPECT_EQ(readFile(path), "old");
}

TEST_F(FileOutputTest, AReplacementIsWholeOrNothingAndLeavesNoTemporaryFile) {
  const fs::path path = dir_ / "a.yml";
  std::ofstream(path) << "old";
  ASSERT_TRUE(replaceWholeFile(path.string(), "new\n").ok());
  EXPECT_EQ(readFile(path), "new\n");
  // A folder in the file's place: the rename fails and the new bytes go nowhere.
  const fs::path folder = dir_ / "b.yml";
  fs::create_directory(folder);
  // The new bytes are written beside the target first, so this failure comes as late as the
  // rename, when the temporary file already exists and has to be removed.
  const Status refused = replaceWholeFile(folder.string(), "new\n");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "rename " + folder.string() + ": Is a directory");
  // The message names the temporary file, the target's path plus ".recompose-new". Being in the
  // same folder keeps the rename within one file system.
  const Status noParent = replaceWholeFile((dir_ / "none" / "c.yml").string(), "x");
  ASSERT_FALSE(noParent.ok());
  EXPECT_EQ(noParent.error().message, "open " + (dir_ / "none" / "c.yml").string() +
                                          ".recompose-new: No such file or directory");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_))
    names.push_back(entry.path().filename().string());
  // A directory iterator gives no fixed order, so the names are sorted before the comparison. A
  // leftover b.yml.recompose-new would appear as a third name.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.yml", "b.yml"}));
}

TEST_F(FileOutputTest, AFolderIsMadeOnceAndAFileInItsPlaceIsRefused) {
  const std::string folder = (dir_ / "f").string();
  ASSERT_TRUE(makeFolder(folder).ok());
  // The second call finds the folder in place and must succeed as well, so callers need not check
  // first.
  ASSERT_TRUE(makeFolder(folder).ok());
  EXPECT_TRUE(fs::is_directory(folder));
  std::ofstream(dir_ / "file") << "x";
  struct Case {
    std::string path;
    std::string message;
  };
  // mkdir reports "File exists" for a file and a folder alike, so "Not a directory" shows that the
  // two are told apart. The second row shows that missing parents are not created.
  for (const Case& c : {Case{(dir_ / "file").string(), ": Not a directory"},
                        Case{(dir_ / "none" / "f").string(), ": No such file or directory"}}) {
    const Status status = makeFolder(c.path);
    ASSERT_FALSE(status.ok()) << c.path;
    EXPECT_EQ(status.error().message, "create folder " + c.path + c.message);
  }
}

TEST_F(FileOutputTest, ReadsAWholeFileOrSaysThereIsNone) {
  // The length of 4 keeps the NUL inside the string; without it the text would end after "x".
  std::ofstream(dir_ / "a", std::ios::binary) << std::string("x\0y\n", 4);
  Result<std::optional<std::string>> read = readWholeFile((dir_ / "a").string());
  ASSERT_TRUE(read.ok() && read.value());
  EXPECT_EQ(*read.value(), std::string("x\0y\n", 4));
  // A missing file is a successful read with an empty optional, so callers must check both layers:
  // ok() for a failure, then whether there is a value.
  Result<std::optional<std::string>> none = readWholeFile((dir_ / "b").string());
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none.value());
  Result<std::optional<std::string>> folder = readWholeFile(dir_.string());
  // For a folder an error, no value or an empty text all pass; only content would fail. The order
  // of the operands keeps value() from being read on a failed result.
  ASSERT_FALSE(folder.ok() && folder.value() && !folder.value()->empty());
}

}  // namespace
}  // namespace recompose
