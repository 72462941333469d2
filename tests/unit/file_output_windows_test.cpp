// SPDX-License-Identifier: Apache-2.0
// Whole-file output on Windows.

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_output.h"
#include "platform/text_windows.h"
#include "test_support.h"

namespace recompose {
namespace {

namespace fs = std::filesystem;

// These tests check that writeWholeFile takes UTF-8 paths, writes bytes unchanged and reports
// failures as step, path and reason. A path here is wide text, so the helpers go through wstring()
// and toUtf8; path::string() would convert to the active code page and could lose characters.
// Expected reasons come from systemErrorText, so they follow the system's language instead of
// fixed English words.
class FileOutputTest : public test_support::TempDirTest {
 protected:
  static std::string read(const fs::path& path) { return test_support::readFile(path); }
  std::string pathOf(std::wstring_view name) const { return toUtf8((dir_ / name).wstring()); }
};

TEST_F(FileOutputTest, CreatesAndTruncatesWithTheBytesUnchanged) {
  // The snowman is missing from common code pages, so the file turns up under this name only if
  // the path stays Unicode all the way.
  fs::path target = dir_ / L"d\u00e9p\u00f4t \u2603.yml";
  std::string path = toUtf8(target.wstring());
  // The long first write makes truncation visible: the shorter text after it would otherwise be
  // followed by leftover x's.
  ASSERT_TRUE(writeWholeFile(path, std::string(5000, 'x')).ok());
  // The line feeds would become CR LF in text mode, and the two bytes of the accented letter would
  // change under a character conversion.
  const std::string text = "services:\n  web:\n    image: caf\xc3\xa9\n";
  Status status = writeWholeFile(path, text);
  ASSERT_TRUE(status.ok()) << status.error().message;
  EXPECT_EQ(read(target), text);
  ASSERT_TRUE(writeWholeFile(path, "").ok());
  EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(FileOutputTest, NamesTheStepThePathAndTheReason) {
  std::string missing = pathOf(L"missing\\out.yml");
  Status status = writeWholeFile(missing, "x");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message,
            "open " + missing + ": " + systemErrorText(ERROR_PATH_NOT_FOUND));
  // Windows' own message texts end in a line break, which must not reach the one-line error.
  EXPECT_EQ(status.error().message.find_first_of("\r\n"), std::string::npos);

  // Only the start is compared here, which leaves the system's reason for refusing a folder open.
  status = writeWholeFile(toUtf8(dir_.wstring()), "x");
  ASSERT_FALSE(status.ok());
  EXPECT_THAT(status.error().message,
              ::testing::StartsWith("open " + toUtf8(dir_.wstring()) + ": "));

  // Joining an empty name leaves a trailing separator, so the odd name lands inside dir_. The
  // bytes ed a0 bd encode U+D83D, half of a surrogate pair, which has no valid UTF-16 translation;
  // the failure is still reported as the open step.
  std::string unpaired = pathOf(L"") + "\xed\xa0\xbd.yml";  // a lone surrogate, as WTF-8
  status = writeWholeFile(unpaired, "x");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message,
            "open " + unpaired + ": " + systemErrorText(ERROR_NO_UNICODE_TRANSLATION));
}

TEST_F(FileOutputTest, KeepsAReadOnlyFile) {
  fs::path target = dir_ / "locked.yml";
  std::ofstream(target, std::ios::binary) << "old";
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY);
  // OPEN_EXISTING opens without truncating, so the probe learns whether the attribute binds this
  // user and leaves the content alone.
  HANDLE probe = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    // Wine maps the attribute to permission bits, which do not bind root.
    CloseHandle(probe);
    // The attribute is cleared before the skip because Windows does not delete read-only files,
    // and the temporary folder has to be removed.
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    GTEST_SKIP() << "this user may write read-only files";
  }
  Status status = writeWholeFile(toUtf8(target.wstring()), "new");
  // Cleared before the first ASSERT, so that a failing check cannot leave an undeletable file
  // behind.
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message,
            "open " + toUtf8(target.wstring()) + ": " + systemErrorText(ERROR_ACCESS_DENIED));
  EXPECT_EQ(read(target), "old");
}

}  // namespace
}  // namespace recompose
