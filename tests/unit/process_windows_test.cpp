// SPDX-License-Identifier: Apache-2.0
// The Windows process runner: lookup by PATH and PATHEXT, argument quoting for programs and for
// batch files, exit statuses, and the drain. Runs under Windows or Wine.

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "inventory/inspection.h"
#include "inventory/listing.h"
#include "platform/process.h"
#include "platform/text_windows.h"
#include "test_support.h"

namespace recompose {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The two literals join into one argument that holds blanks, double quotes and exactly one percent
// sign, so the batch-file tests can use it where a single `%` matters.
const std::string kSpecInspectionTemplate =
    R"({{range .Config.Env}}{{printf "%s " .}}{{end}} )"
    R"({{range $key, $value := .NetworkSettings.Networks}}{{$key}} {{end}})";
// The first quote ends any quoted stretch cmd.exe believes it is in, which would leave `&` as a
// command separator. If that happened, `echo` would create pwned.txt in the current directory.
// SetUp makes that directory `dir_`, so the tests look for the file there.
const std::string kInjection = R"(x" & echo pwned > pwned.txt & ")";

std::string utf8(const fs::path& path) {
  return toUtf8(path.wstring());
}

// A null module means the running test program. The child is looked up beside it rather than in
// the current directory, which SetUp changes for each test.
fs::path ownDirectory() {
  wchar_t buffer[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  return fs::path(std::wstring(buffer, length)).parent_path();
}

bool underWine() {
  // Wine's ntdll.dll exports this function and Windows' own does not, so its presence tells the
  // two apart.
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

void writeFile(const fs::path& path, std::string_view content) {
  // Binary mode keeps the "\r\n" that callers write from becoming "\r\r\n". The temporary stream
  // closes at the end of the statement, so the file is complete before a test runs it.
  std::ofstream(path, std::ios::binary) << content;
}

// "LENGTH:BYTES\n" records, as the child prints its arguments.
std::vector<std::string> parseRecords(std::string_view text) {
  std::vector<std::string> records;
  while (!text.empty()) {
    std::size_t colon = text.find(':');
    // The length, not the line break, ends a record, so an argument may itself hold colons or line
    // breaks. For "3:a\nb\n" the colon is at 1, three bytes are taken from offset 2, and 1 + 1 + 3
    // + 1 = 6 bytes are dropped, the last being the record's own line break. Empty output gives no
    // records.
    std::size_t length = std::stoul(std::string(text.substr(0, colon)));
    records.emplace_back(text.substr(colon + 1, length));
    text.remove_prefix(colon + 1 + length + 1);
  }
  return records;
}

void setVariable(const wchar_t* name, std::optional<std::wstring> value) {
  // A null pointer removes the variable, while an empty string sets it to an empty value. The
  // lookup tests depend on that difference.
  SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
}

std::optional<std::wstring> getVariable(const wchar_t* name) {
  wchar_t buffer[32768];
  // The call returns 0 both for an empty variable and for a missing one, and only the error code
  // separates them. Clearing it first keeps an older ERROR_ENVVAR_NOT_FOUND from making an empty
  // variable look unset.
  SetLastError(ERROR_SUCCESS);
  DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
  if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
  return std::wstring(buffer, length);
}

// A fresh directory that is also the current one; the search variables are restored afterwards.
class ProcessTest : public test_support::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Variables and directory are saved before anything is changed. Values go in the order of
    // `kVariables`, because TearDown pairs the two by index.
    for (const wchar_t* name : kVariables)
      saved_.push_back(getVariable(name));
    savedDirectory_ = fs::current_path();
    fs::current_path(dir_);
    // Each test starts with the current directory open to lookup and a known extension order,
    // whatever the machine's own settings are.
    setVariable(L"NoDefaultCurrentDirectoryInExePath", std::nullopt);
    setVariable(L"PATHEXT", L".COM;.EXE;.BAT;.CMD");
  }

  void TearDown() override {
    // The process has to leave `dir_` before the base class cleans up, since Windows does not
    // remove a directory that is some process's current one.
    fs::current_path(savedDirectory_);
    for (std::size_t i = 0; i < saved_.size(); ++i)
      setVariable(kVariables[i], saved_[i]);
    TempDirTest::TearDown();
  }

  // A directory under the test's own, holding a copy of the child under `name`.
  fs::path withChild(const std::string& subdir, const std::string& name = "docker.exe") {
    fs::path target = dir_ / subdir;
    fs::create_directories(target);
    // The copy stays a working executable under any name, so a test can ask for "docker.com" too.
    // A `subdir` of "." puts it into the current directory itself.
    fs::copy_file(child(), target / name, fs::copy_options::overwrite_existing);
    return target;
  }

  static fs::path child() { return ownDirectory() / "process_child.exe"; }

  // A docker.bat that hands its arguments on to the child, as wrapper scripts do.
  fs::path batchWrapper(const std::string& name = "docker.bat") {
    fs::path script = dir_ / name;
    // The `@` keeps cmd.exe from echoing the command into the output that the tests parse, and
    // `%*` passes on the argument text as the batch file received it.
    writeFile(script, "@\"" + utf8(child()) + "\" %*\r\n");
    return script;
  }

  static void setPath(const std::vector<fs::path>& dirs) {
    std::wstring value;
    // A separator is added only once there is text before it, so an empty entry in the middle
    // leaves ";;" in PATH. An empty list sets PATH to an empty value and does not remove it.
    for (const fs::path& dir : dirs)
      value += (value.empty() ? L"" : L";") + dir.wstring();
    SetEnvironmentVariableW(L"PATH", value.c_str());
  }

  static std::string notFound() { return R"(exec: "docker": executable file not found in %PATH%)"; }
  static std::string relative() {
    return R"(exec: "docker": cannot run executable found relative to current directory)";
  }

 private:
  // These are the variables that get restored. A test that changes another one must add it here,
  // or the change leaks into later tests.
  static constexpr const wchar_t* kVariables[] = {L"PATH", L"PATHEXT",
                                                  L"NoDefaultCurrentDirectoryInExePath"};
  std::vector<std::optional<std::wstring>> saved_;
  fs::path savedDirectory_;
};

std::string found(const Result<std::string>& result) {
  // Path and failure share one string so that a table row can hold either; the prefix keeps an
  // error from passing for a path.
  return result.ok() ? result.value() : "error: " + result.error().message;
}

TEST_F(ProcessTest, FindsTheFirstMatchInPathextOrder) {
  fs::path skipped = dir_ / "dirs";
  fs::create_directories(skipped / "docker.exe");  // a directory does not count
  fs::path both = withChild("both", "docker.exe");
  writeFile(both / "docker.bat", "@echo off\r\n");
  // .COM comes first in PATHEXT, yet docker.exe in `both` is expected to win: the order of
  // directories counts before the order of extensions, which only decides within one directory.
  fs::path later = withChild("later", "docker.com");
  setPath({dir_ / "missing", skipped, fs::path(""), both, later});

  struct Case {
    std::optional<std::wstring> pathext;
    fs::path expected;
  };
  const Case cases[] = {
      {L".COM;.EXE;.BAT;.CMD", both / "docker.exe"},
      {L"BAT;.exe", both / "docker.bat"},  // a missing dot is added, case is folded
      {L";;.Exe", both / "docker.exe"},
      {L".cmd", dir_ / "none"},
      {std::nullopt, both / "docker.exe"},  // unset: .com, .exe, .bat, .cmd
      {L"", both / "docker.exe"},
  };
  for (const Case& c : cases) {
    setVariable(L"PATHEXT", c.pathext);
    // The file name "none" is a marker for "nothing found", as with ".cmd", which no file here
    // carries. Other rows compare the whole path by exact case, so ".Exe" must still give
    // "docker.exe".
    std::string expected =
        c.expected.filename() == "none" ? "error: " + notFound() : utf8(c.expected);
    EXPECT_EQ(found(findExecutable("docker")), expected)
        << "PATHEXT=" << (c.pathext ? toUtf8(*c.pathext) : "(unset)");
  }
}

TEST_F(ProcessTest, SplitsPathAtSemicolonsOutsideQuotes) {
  fs::path odd = withChild("semi;colon dir");
  // The quotes keep the semicolon inside the directory name and must themselves be gone from the
  // path that is returned.
  SetEnvironmentVariableW(L"PATH", (L"\"" + odd.wstring() + L"\";C:\\nowhere").c_str());
  EXPECT_EQ(found(findExecutable("docker")), utf8(odd / "docker.exe"));
  setPath({});
  EXPECT_EQ(found(findExecutable("docker")), "error: " + notFound());
}

TEST_F(ProcessTest, CurrentDirectoryRule) {
  fs::path cwdCopy = withChild(".");
  fs::path other = withChild("other");
  fs::path linked = dir_ / "linked";
  fs::create_directories(linked);
  // A hard link gives one file two paths, while the copy in `other` has the same bytes but is a
  // different file. The first is accepted and the second refused, so the rule compares file
  // identity, not content or path text.
  ASSERT_TRUE(
      CreateHardLinkW((linked / "docker.exe").c_str(), (dir_ / "docker.exe").c_str(), nullptr));

  struct Case {
    const char* what;
    std::vector<fs::path> path;
    std::string expected;
  };
  // A match in the current directory is an error unless an absolute PATH entry leads to that same
  // file. The "." entry does lead to it, and is still refused for being relative.
  const Case cases[] = {
      {"only the current directory", {dir_ / "missing"}, "error: " + relative()},
      {"another file on PATH", {other}, "error: " + relative()},
      {"the same directory on PATH", {dir_}, utf8(dir_ / "docker.exe")},
      {"the same file under another name", {linked}, utf8(linked / "docker.exe")},
      {"a relative entry", {fs::path("other")}, "error: " + relative()},
      {"a relative entry naming the same file", {fs::path(".")}, "error: " + relative()},
  };
  for (const Case& c : cases) {
    setPath(c.path);
    EXPECT_EQ(found(findExecutable("docker")), c.expected) << c.what;
  }

  // With NoDefaultCurrentDirectoryInExePath set, even empty, the current directory is not looked
  // at.
  setVariable(L"NoDefaultCurrentDirectoryInExePath", L"");
  // The copy in the current directory is still there, but it no longer stands in the way of
  // `other`, nor turns "not found" into the relative error. A relative PATH entry stays refused
  // all the same.
  setPath({other});
  EXPECT_EQ(found(findExecutable("docker")), utf8(other / "docker.exe"));
  setPath({dir_ / "missing"});
  EXPECT_EQ(found(findExecutable("docker")), "error: " + notFound());
  setPath({fs::path("other")});
  EXPECT_EQ(found(findExecutable("docker")), "error: " + relative());
}

// Backslashes are the hard part: they are literal except before a quote, where each must be
// doubled and the quote gets one of its own. The two in `slashes\\"quote` therefore become five
// before the quote on the command line.
const std::vector<std::string> kHardArguments = {
    "",
    "plain",
    "two words",
    "tab\there",
    R"(quote"inside)",
    R"("quoted")",
    R"(trailing\)",
    R"(trailing\\)",
    R"(slashes\\"quote)",
    R"(\\server\share\)",
    "line\nbreak",
    "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\xb3",
    std::string(kListingTemplate),
    kSpecInspectionTemplate,
    kInjection,
};

TEST_F(ProcessTest, ArgumentsReachAProgramUnchanged) {
  std::vector<std::string> args = {"args"};
  args.insert(args.end(), kHardArguments.begin(), kHardArguments.end());
  std::string out;
  Status status = runProgram(utf8(child()), args, out);
  ASSERT_TRUE(status.ok()) << status.error().message;
  EXPECT_EQ(parseRecords(out), kHardArguments);
  // A program started directly gets `&` as plain text. The missing file shows that no command
  // interpreter read the line on the way.
  EXPECT_FALSE(fs::exists(dir_ / "pwned.txt"));
}

TEST_F(ProcessTest, ArgumentsReachAProgramThroughABatchFileUnchanged) {
  // These hold characters that cmd.exe would act on outside quotes. The last two show that a pair
  // of quotes inside an argument gets through and that the argument after it still arrives
  // separately.
  std::vector<std::string> passed = {
      "",
      "plain",
      "two words",
      "a&b",
      "(x)",
      "^caret",
      "a|b<c>d",
      "x!PATH!y",
      R"(trailing\)",
      "caf\xc3\xa9",
      std::string(kListingTemplate),
      std::string(kInspectionTemplate),
      R"(a"b"c)",
      "c1",
  };
  std::vector<std::string> args = {"args"};
  args.insert(args.end(), passed.begin(), passed.end());
  std::string out;
  Status status = runProgram(utf8(batchWrapper()), args, out);
  ASSERT_TRUE(status.ok()) << status.error().message;
  EXPECT_EQ(parseRecords(out), passed);
}

TEST_F(ProcessTest, ALonePercentSignReachesAProgramThroughABatchFile) {
  // cmd.exe leaves a percent sign alone on its command line when no second one could close a
  // variable reference. Wine's cmd.exe drops it instead.
  if (underWine()) GTEST_SKIP() << "Wine's cmd.exe expands a lone percent sign";
  std::string out;
  Status status =
      runProgram(utf8(batchWrapper("docker.cmd")), {"args", kSpecInspectionTemplate, "c1"}, out);
  ASSERT_TRUE(status.ok()) << status.error().message;
  EXPECT_EQ(parseRecords(out), (std::vector<std::string>{kSpecInspectionTemplate, "c1"}));
}

TEST_F(ProcessTest, RefusesArgumentsThatABatchFileCouldNotTakeSafely) {
  fs::path script = batchWrapper();
  // Arguments are counted from 1 and "args" is the first, so the one under test is number 2.
  std::string prefix = "fork/exec " + utf8(script) +
                       ": argument 2 cannot be passed to a batch "
                       "file safely: ";
  struct Case {
    std::string arg;
    std::string reason;
  };
  // `&` and `|` are refused only where cmd.exe would see them outside quotes; "a&b" with no quote
  // of its own passes in the test above. Line breaks are refused wherever they stand.
  const Case cases[] = {
      {kInjection, R"(cmd.exe would act on its "&")"},
      {R"(x"&echo pwned>pwned.txt&")", R"(cmd.exe would act on its "&")"},
      {R"(a" | "b)", R"(cmd.exe would act on its "|")"},
      {"line\nbreak", "it holds a line break"},
      {"car\rriage", "it holds a line break"},
      {"%PATH%", R"(its "%" and an earlier one could enclose a variable reference)"},
  };
  for (const Case& c : cases) {
    std::string out;
    Status status = runProgram(utf8(script), {"args", c.arg}, out);
    ASSERT_FALSE(status.ok()) << c.arg;
    EXPECT_EQ(status.error().message, prefix + c.reason) << c.arg;
    EXPECT_EQ(out, "");
  }
  // What one argument leaves behind carries over to the next: a lone quote leaves cmd.exe's
  // quoting inverted, and two lone percent signs could enclose a reference together.
  const std::vector<std::string> pairs[] = {{"args", R"(")", "a&b"}, {"args", "100%", "a%b"}};
  for (const std::vector<std::string>& args : pairs) {
    std::string out;
    Status status = runProgram(utf8(script), args, out);
    ASSERT_FALSE(status.ok()) << args[1];
    // The blame falls on the argument that completes the problem. "100%" could pass alone, and it
    // is the percent sign in "a%b" that could close a reference.
    EXPECT_THAT(status.error().message, HasSubstr("argument 3 cannot be passed")) << args[1];
  }
  EXPECT_FALSE(fs::exists(dir_ / "pwned.txt"));
}

TEST_F(ProcessTest, RefusesArgumentsThatWouldReachTheChildAltered) {
  std::string program = utf8(child());
  std::string out;
  // The explicit length of 3 + 1 + 4 = 8 bytes is needed, as a string built from the bare literal
  // would end at the NUL and hold only "nul".
  Status status = runProgram(program, {"args", std::string("nul\0byte", 8)}, out);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message, "fork/exec " + program + ": argument 2 holds a NUL byte");
  status = runProgram(program, {"args", "ok", "bad\xff"}, out);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message, "fork/exec " + program + ": argument 3 is not valid UTF-8");
}

TEST_F(ProcessTest, ReportsExitStatuses) {
  // Codes up to 65535 are written in decimal and larger ones in lower-case hexadecimal, so 65536
  // reads 0x10000.
  const std::pair<const char*, const char*> cases[] = {
      {"1", "exit status 1"},
      {"255", "exit status 255"},
      {"65535", "exit status 65535"},
      {"65536", "exit status 0x10000"},
      {"0xC0000409", "exit status 0xc0000409"},
  };
  for (auto [code, message] : cases) {
    std::string out;
    Status status = runProgram(utf8(child()), {"exit", code}, out);
    ASSERT_FALSE(status.ok()) << code;
    EXPECT_EQ(status.error().message, message);
    ASSERT_TRUE(status.error().exit.has_value()) << code;
    // Base 0 reads both the decimal and the 0x forms, just as the child does with the same text.
    EXPECT_EQ(status.error().exit->code, std::stoul(code, nullptr, 0)) << code;
  }
  std::string out;
  Status status = runProgram(utf8(child()), {"crash"}, out);
  ASSERT_FALSE(status.ok());
  // This is the status Windows gives a process ended by an access violation, here the child's
  // write through a null pointer.
  EXPECT_EQ(status.error().message, "exit status 0xc0000005");
}

TEST_F(ProcessTest, DrainsLargeOutputAndKeepsStderrAndStdinOnNul) {
  // The text already in `out` must survive, because the runner appends to it.
  std::string out = "kept:";
  // The child writes 3,000,000 bytes to stderr before it writes as many to stdout, far more than a
  // pipe holds. If stderr went to a pipe that nobody emptied, the child would block and never
  // reach stdout.
  Status status = runProgram(utf8(child()), {"flood", "3000000"}, out);
  ASSERT_TRUE(status.ok()) << status.error().message;
  std::string expected = "kept:";
  for (std::size_t i = 0; i < 3000000; ++i)
    expected += static_cast<char>('a' + i % 26);
  // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of text.
  EXPECT_TRUE(out == expected) << "got " << out.size() << " bytes";
  out.clear();
  status = runProgram(utf8(child()), {"stdin"}, out);
  ASSERT_TRUE(status.ok()) << status.error().message;
  EXPECT_EQ(out, "0\n");
}

// `fixed`, then IDs and one last filler whose costs make the arguments take exactly `room`.
std::vector<std::string> argumentsFilling(std::vector<std::string> fixed, std::size_t room) {
  std::size_t used = 0;
  for (const std::string& arg : fixed)
    used += commandLineCost(arg);
  const std::string id = "0123456789ab";
  // The 2 reserves space for a filler of at least one character, which costs its length plus one.
  // With 14 units left, the filler is 13 characters long. `fixed` must itself leave two units or
  // more, as the subtraction below is unsigned and would wrap.
  while (used + commandLineCost(id) + 2 <= room) {
    fixed.push_back(id);
    used += commandLineCost(id);
  }
  fixed.push_back(std::string(room - used - 1, 'x'));
  return fixed;
}

TEST_F(ProcessTest, ACommandLineFillsItsRoomToTheLastUnit) {
  // The blank in the directory makes the program's path need quotes, which are the 2 added to its
  // size below.
  fs::path bin = withChild("bin with blank");
  setPath({bin});
  std::optional<std::wstring> program = toWide(found(findExecutable("docker")));
  ASSERT_TRUE(program);
  std::size_t room = commandLineLimit("docker");
  // CreateProcessW's 32,767 units, its NUL and the quoted path of the program taken out.
  EXPECT_EQ(room, 32767 - 1 - (program->size() + 2));

  // Quoting and characters beyond the Basic Multilingual Plane cost what they take.
  std::vector<std::string> args = argumentsFilling(
      {"args", "two words", R"(say "hi")", R"(trailing\ )", "whale \xf0\x9f\x90\xb3"}, room);
  std::string out;
  Status status = runCommand("docker", args, out);
  ASSERT_TRUE(status.ok()) << status.error().message;
  // The child does not print its mode word, so the comparison starts at the second argument.
  EXPECT_EQ(parseRecords(out), std::vector<std::string>(args.begin() + 1, args.end()));

  // One unit more would reach the child cut short under Wine; Windows refuses it, and so does
  // the runner.
  args.back() += 'x';
  out.clear();
  status = runCommand("docker", args, out);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message,
            "fork/exec " + toUtf8(*program) + ": " + systemErrorText(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_EQ(out, "");
}

TEST_F(ProcessTest, ABatchFileHasTheRoomThatCmdLeaves) {
  fs::path script = batchWrapper();
  setPath({dir_});
  std::size_t room = commandLineLimit("docker");
  // cmd.exe's 8,191 units less the quoted script, the quotes around the whole and a reserve
  // for the batch file's own line around %*.
  EXPECT_EQ(room, 8191 - (utf8(script).size() + 2) - 2 - 512);

  std::vector<std::string> args = argumentsFilling({"args", "a&b", "caf\xc3\xa9"}, room);
  std::string out;
  Status status = runCommand("docker", args, out);
  ASSERT_TRUE(status.ok()) << status.error().message;
  EXPECT_EQ(parseRecords(out), std::vector<std::string>(args.begin() + 1, args.end()));

  // Past what cmd.exe reads, the runner refuses, where cmd.exe would fail with nothing to say.
  args.back() += std::string(512 + 1, 'x');
  // The arguments filled the room exactly, so adding the 512 of the reserve and one more brings
  // the whole line to 8,192 units, one past the limit.
  status = runCommand("docker", args, out);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message,
            "fork/exec " + utf8(script) + ": " + systemErrorText(ERROR_FILENAME_EXCED_RANGE));
}

TEST_F(ProcessTest, NoRoomForAProgramThatIsNotThere) {
  setPath({dir_ / "missing"});
  // A program that cannot be found is reported as zero room, so a caller gets no separate error
  // from this function.
  EXPECT_EQ(commandLineLimit("docker"), 0u);
}

TEST_F(ProcessTest, ReportsAProgramThatCannotStart) {
  fs::path fake = dir_ / "docker.exe";
  // The file exists and is named by its full path, so lookup plays no part and the failure comes
  // from starting it.
  writeFile(fake, "not a program\r\n");
  std::string out;
  Status status = runProgram(utf8(fake), {"ps"}, out);
  ASSERT_FALSE(status.ok());
  EXPECT_THAT(status.error().message, StartsWith("fork/exec " + utf8(fake) + ": "));
  // The system's wording differs between systems, so only its presence after the prefix is
  // checked. Such texts usually end in a line break, which must not reach the message.
  EXPECT_GT(status.error().message.size(), ("fork/exec " + utf8(fake) + ": ").size());
  EXPECT_EQ(status.error().message.find_first_of("\r\n"), std::string::npos);
}

}  // namespace
}  // namespace recompose
