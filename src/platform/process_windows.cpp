// SPDX-License-Identifier: Apache-2.0
// The process runner on Windows: lookup by PATH and PATHEXT, then CreateProcessW with a pipe on
// stdout. Batch files run through cmd.exe, whose command-line rules get arguments checked first.

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "platform/process_core.h"
#include "platform/text_windows.h"

namespace recompose {

namespace {

// CreateProcessW takes a command line of up to 32,767 UTF-16 units, its terminating NUL included.
constexpr std::size_t kCommandLineLongest = 32766;
// cmd.exe reads a command of up to 8,191 units: the /c line, and each line of the batch file
// once %* is expanded in it.
constexpr std::size_t kCmdLineLongest = 8191;
// What a batch file's own line may add around the %* it passes on: the path of the program it
// starts, say, and a few words.
constexpr std::size_t kBatchWrapperReserve = 512;
constexpr std::wstring_view kCmdPrefix = L"cmd.exe /d /e:ON /v:OFF /c ";

Error systemError(std::string_view what, DWORD code) {
  return errorIn(what, systemErrorText(code));
}

// Owns one handle and closes it on every way out.
class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }
  void reset() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
};

// The variable's value; nothing when it is not set, which differs from set and empty.
std::optional<std::wstring> environmentVariable(const wchar_t* name) {
  std::wstring value(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::wstring();
    }
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);  // the size asked for, terminator included
  }
}

std::wstring lowerCase(std::wstring text) {
  if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

bool endsWithIgnoringCase(std::wstring_view text, std::wstring_view suffix) {
  return text.size() >= suffix.size() &&
         lowerCase(std::wstring(text.substr(text.size() - suffix.size()))) == suffix;
}

// The extensions that make a file executable, lower-cased, each with its leading dot.
std::vector<std::wstring> executableExtensions() {
  std::vector<std::wstring> extensions;
  std::wstring list = environmentVariable(L"PATHEXT").value_or(L"");
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t end = std::min(list.find(L';', start), list.size());
    std::wstring extension = list.substr(start, end - start);
    if (!extension.empty()) {
      if (extension.front() != L'.') extension.insert(extension.begin(), L'.');
      extensions.push_back(lowerCase(std::move(extension)));
    }
    start = end + 1;
  }
  if (extensions.empty()) extensions = {L".com", L".exe", L".bat", L".cmd"};
  return extensions;
}

// PATH split at semicolons outside double quotes, the quotes then dropped.
std::vector<std::wstring> searchPathEntries(std::wstring_view path) {
  std::vector<std::wstring> entries;
  if (path.empty()) return entries;
  std::wstring entry;
  bool quoted = false;
  for (wchar_t c : path) {
    if (c == L'"') {
      quoted = !quoted;
    } else if (c == L';' && !quoted) {
      entries.push_back(std::move(entry));
      entry.clear();
    } else {
      entry += c;
    }
  }
  entries.push_back(std::move(entry));
  return entries;
}

bool isSlash(wchar_t c) {
  return c == L'\\' || c == L'/';
}

// Absolute as Windows means it: a drive and a root, or a UNC name. "\dir" and "C:dir" are not.
bool isAbsolute(std::wstring_view path) {
  if (path.size() >= 2 && isSlash(path[0]) && isSlash(path[1])) return true;
  return path.size() >= 3 && path[1] == L':' && isSlash(path[2]) &&
         ((path[0] >= L'a' && path[0] <= L'z') || (path[0] >= L'A' && path[0] <= L'Z'));
}

std::wstring joinPath(std::wstring_view dir, std::wstring_view name) {
  std::wstring path(dir);
  bool bareDrive = path.size() == 2 && path[1] == L':';
  if (!path.empty() && !isSlash(path.back()) && !bareDrive) path += L'\\';
  path += name;
  return path;
}

bool isFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool hasExtension(std::wstring_view path) {
  std::size_t last = path.find_last_of(L":\\/.");
  return last != std::wstring_view::npos && path[last] == L'.';
}

std::optional<std::wstring> findWithExtensions(const std::wstring& base,
                                               const std::vector<std::wstring>& extensions) {
  if (hasExtension(base) && isFile(base)) return base;
  for (const std::wstring& extension : extensions) {
    std::wstring candidate = base + extension;
    if (isFile(candidate)) return candidate;
  }
  return std::nullopt;
}

// Two names of one file, whatever the spelling: the volume and the file index decide.
bool sameFile(const std::wstring& first, const std::wstring& second) {
  auto identify = [](const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
    Handle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file.get() != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file.get(), &info);
  };
  BY_HANDLE_FILE_INFORMATION a, b;
  return identify(first, a) && identify(second, b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// Appends `arg` so that the C runtime's and CommandLineToArgvW's splitting give it back unchanged:
// backslashes count only before a double quote, where they are doubled and the quote escaped.
void appendArgument(std::wstring& line, std::wstring_view arg, bool forceQuotes) {
  if (!forceQuotes && !arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// Characters that cmd.exe needs no quotes for; every other argument is quoted.
bool plainForCmd(std::wstring_view arg) {
  return !arg.empty() && std::all_of(arg.begin(), arg.end(), [](wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
           std::wstring_view(L"#$*+-./:?@\\_").find(c) != std::wstring_view::npos;
  });
}

Error unsafeForBatch(std::size_t index, std::string_view why) {
  return Error{runner::argumentReason(
      index, "cannot be passed to a batch file safely: " + std::string(why))};
}

// The arguments as UTF-16; one that would reach the child altered is refused.
Result<std::vector<std::wstring>> wideArguments(const std::vector<std::string>& args) {
  std::vector<std::wstring> wide;
  wide.reserve(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::optional<std::wstring> converted = toWide(args[i]);
    if (!converted) return Error{runner::argumentReason(i, "is not valid UTF-8")};
    wide.push_back(std::move(*converted));
  }
  return wide;
}

std::wstring programCommandLine(const std::wstring& program,
                                const std::vector<std::wstring>& args) {
  std::wstring line = L"\"" + program + L"\"";
  for (const std::wstring& arg : args) {
    line += L' ';
    appendArgument(line, arg, false);
  }
  return line;
}

// cmd.exe reads its /c line, and the batch file's %* again, by rules of its own: it expands
// %NAME% anywhere, pairs double quotes without regard to backslashes, and acts on & | < > ^ ( )
// outside them. No escaping serves both readings, so nothing is escaped for cmd.exe: every
// argument beyond letters, digits and a few inert signs goes in quotes by the C runtime's rules,
// and the line is then checked with cmd.exe's eyes. An argument is refused when it holds a line
// break, leaves one of those characters outside quotes, or brings a second percent sign, which
// could close a reference; a lone percent sign is left alone on cmd.exe's command line.
Result<std::wstring> batchCommandLine(const std::wstring& script,
                                      const std::vector<std::wstring>& args) {
  std::wstring inner = L"\"" + script + L"\"";
  bool quoted = false;
  bool percentSeen = script.find(L'%') != std::wstring::npos;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i].find_first_of(L"\r\n") != std::wstring::npos) {
      return unsafeForBatch(i, "it holds a line break");
    }
    std::size_t start = inner.size() + 1;
    inner += L' ';
    appendArgument(inner, args[i], !plainForCmd(args[i]));
    for (std::size_t pos = start; pos < inner.size(); ++pos) {
      wchar_t c = inner[pos];
      if (c == L'"') {
        quoted = !quoted;
      } else if (c == L'%') {
        if (percentSeen) {
          return unsafeForBatch(i,
                                "its \"%\" and an earlier one could enclose a variable reference");
        }
        percentSeen = true;
      } else if (!quoted && std::wstring_view(L"&|<>^()").find(c) != std::wstring_view::npos) {
        return unsafeForBatch(i, "cmd.exe would act on its \"" + toUtf8({&c, 1}) + "\"");
      }
    }
  }
  return std::wstring(kCmdPrefix) + L"\"" + inner + L"\"";
}

bool isBatchFile(std::wstring_view path) {
  return endsWithIgnoringCase(path, L".bat") || endsWithIgnoringCase(path, L".cmd");
}

std::wstring systemCommandProcessor() {
  wchar_t directory[MAX_PATH];
  UINT length = GetSystemDirectoryW(directory, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return L"C:\\Windows\\System32\\cmd.exe";
  return std::wstring(directory, length) + L"\\cmd.exe";
}

// Appends everything that can be read from `pipe` to `out` until the child's end is closed.
Status drain(HANDLE pipe, std::string& out) {
  constexpr std::size_t kMinRead = 64 * 1024;
  std::size_t used = out.size();
  Status status;
  for (;;) {
    if (out.size() - used < kMinRead) out.resize(std::max(out.size() * 2, used + kMinRead));
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(out.size() - used, 1u << 30));
    DWORD count = 0;
    if (!ReadFile(pipe, out.data() + used, chunk, &count, nullptr)) {
      DWORD error = GetLastError();
      if (error != ERROR_BROKEN_PIPE) status = systemError("read", error);
      break;
    }
    used += count;
  }
  out.resize(used);
  return status;
}

}  // namespace

Result<std::string> findExecutable(std::string_view name) {
  std::optional<std::wstring> wideName = toWide(name);
  if (!wideName) return runner::notFound(name, "%PATH%");
  std::vector<std::wstring> extensions = executableExtensions();

  std::optional<std::wstring> inCurrentDirectory;
  if (!environmentVariable(L"NoDefaultCurrentDirectoryInExePath")) {
    inCurrentDirectory = findWithExtensions(L".\\" + *wideName, extensions);
  }
  std::wstring searchPath = environmentVariable(L"PATH").value_or(L"");
  for (const std::wstring& dir : searchPathEntries(searchPath)) {
    if (dir.empty()) continue;
    std::optional<std::wstring> match = findWithExtensions(joinPath(dir, *wideName), extensions);
    if (!match) continue;
    // The first match decides: the same file as the one in the current directory is fine when
    // reached through an absolute entry; any other file means the two would disagree.
    if ((inCurrentDirectory && !sameFile(*inCurrentDirectory, *match)) || !isAbsolute(*match)) {
      return runner::relativeMatch(name);
    }
    return toUtf8(*match);
  }
  if (inCurrentDirectory) return runner::relativeMatch(name);
  return runner::notFound(name, "%PATH%");
}

Status runner::startAndWait(std::string_view program, const std::vector<std::string>& args,
                            std::string& out) {
  std::string path(program);
  auto startError = [&](std::string_view reason) { return startFailure(path, reason); };
  std::optional<std::wstring> wideProgram = toWide(path);
  if (!wideProgram) return startError(systemErrorText(ERROR_NO_UNICODE_TRANSLATION));
  Result<std::vector<std::wstring>> wideArgs = wideArguments(args);
  if (!wideArgs.ok()) return startError(wideArgs.error().message);

  std::wstring application = *wideProgram;
  std::wstring commandLine;
  if (isBatchFile(application)) {
    Result<std::wstring> line = batchCommandLine(application, wideArgs.value());
    if (!line.ok()) return startError(line.error().message);
    // cmd.exe would refuse a longer command only once started, with a message the null device
    // swallows and an exit code that says nothing.
    if (line.value().size() - kCmdPrefix.size() > kCmdLineLongest) {
      return startError(systemErrorText(ERROR_FILENAME_EXCED_RANGE));
    }
    application = systemCommandProcessor();
    commandLine = std::move(line.value());
  } else {
    commandLine = programCommandLine(application, wideArgs.value());
    // Windows refuses a longer one with this very error; Wine would pass it on cut short.
    if (commandLine.size() > kCommandLineLongest) {
      return startError(systemErrorText(ERROR_FILENAME_EXCED_RANGE));
    }
  }

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         &inheritable, OPEN_EXISTING, 0, nullptr));
  if (nul.get() == INVALID_HANDLE_VALUE) return systemError("open NUL", GetLastError());
  Handle readEnd, writeEnd;
  if (!CreatePipe(readEnd.out(), writeEnd.out(), nullptr, 0) ||
      !SetHandleInformation(writeEnd.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    return systemError("pipe", GetLastError());
  }

  // The child inherits these two handles and no other that happens to be inheritable.
  HANDLE inherited[] = {nul.get(), writeEnd.get()};
  SIZE_T listSize = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
  std::vector<unsigned char> listMemory(listSize);
  auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listMemory.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &listSize)) {
    return systemError("InitializeProcThreadAttributeList", GetLastError());
  }
  if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                 sizeof inherited, nullptr, nullptr)) {
    DWORD error = GetLastError();
    DeleteProcThreadAttributeList(list);
    return systemError("UpdateProcThreadAttribute", error);
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = nul.get();
  startup.StartupInfo.hStdOutput = writeEnd.get();
  startup.StartupInfo.hStdError = nul.get();
  startup.lpAttributeList = list;
  PROCESS_INFORMATION child{};
  BOOL started =
      CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                     EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo, &child);
  DWORD startFailure = started ? ERROR_SUCCESS : GetLastError();
  DeleteProcThreadAttributeList(list);
  if (!started) return startError(systemErrorText(startFailure));
  Handle process(child.hProcess);
  CloseHandle(child.hThread);

  // Only the child may hold the write end now, so the drain ends when the child's stdout closes.
  writeEnd.reset();
  nul.reset();
  Status drained = drain(readEnd.get(), out);
  readEnd.reset();

  if (WaitForSingleObject(process.get(), INFINITE) == WAIT_FAILED) {
    return systemError("wait", GetLastError());
  }
  DWORD code;
  if (!GetExitCodeProcess(process.get(), &code)) return systemError("wait", GetLastError());
  if (code != 0) return childExited(static_cast<unsigned long>(code));
  return drained;
}

}  // namespace recompose

namespace recompose {

std::size_t commandLineLimit(std::string_view name) {
  Result<std::string> program = findExecutable(name);
  if (!program.ok()) return 0;
  std::optional<std::wstring> path = toWide(program.value());
  if (!path) return 0;
  std::size_t used = 0;
  std::size_t room = 0;
  if (isBatchFile(*path)) {
    Result<std::wstring> line = batchCommandLine(*path, {});
    if (!line.ok()) return 0;
    room = kCmdLineLongest;
    used = line.value().size() - kCmdPrefix.size() + kBatchWrapperReserve;
  } else {
    room = kCommandLineLongest;
    used = programCommandLine(*path, {}).size();
  }
  return room > used ? room - used : 0;
}

// Quoted for a batch file where that takes more, so that the cost holds for either kind of
// program; the names and IDs given to docker never differ between the two.
std::size_t commandLineCost(std::string_view argument) {
  std::optional<std::wstring> wide = toWide(argument);
  if (!wide) return argument.size() + 3;  // refused when it runs
  std::wstring quoted;
  appendArgument(quoted, *wide, !plainForCmd(*wide));
  return 1 + quoted.size();
}

}  // namespace recompose
