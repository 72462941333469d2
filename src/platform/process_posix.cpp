// SPDX-License-Identifier: Apache-2.0
// The process runner on POSIX systems: lookup on PATH, then posix_spawn with a pipe on stdout.

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <utility>

#include "platform/process.h"
#include "platform/process_core.h"

extern char** environ;

namespace recompose {

namespace {

Error systemError(std::string_view what, int error) {
  return errorIn(what, strerror(error));
}

bool isExecutableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

// Owns one file descriptor and closes it on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Appends everything that can be read from `fd` to `out`. Reading through a buffer on the stack
// keeps the small answers of inspections from paying for a large, freshly zeroed heap block each.
Status drain(int fd, std::string& out) {
  char buffer[64 * 1024];
  for (;;) {
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count > 0) {
      out.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0) {
      return {};
    } else if (errno != EINTR) {
      return systemError("read", errno);
    }
  }
}

std::string signalName(int signal) {
  static constexpr struct {
    int number;
    const char* name;
  } kNames[] = {
      {SIGHUP, "hangup"},
      {SIGINT, "interrupt"},
      {SIGQUIT, "quit"},
      {SIGILL, "illegal instruction"},
      {SIGTRAP, "trace/breakpoint trap"},
      {SIGABRT, "aborted"},
      {SIGBUS, "bus error"},
      {SIGFPE, "floating point exception"},
      {SIGKILL, "killed"},
      {SIGUSR1, "user defined signal 1"},
      {SIGSEGV, "segmentation fault"},
      {SIGUSR2, "user defined signal 2"},
      {SIGPIPE, "broken pipe"},
      {SIGALRM, "alarm clock"},
      {SIGTERM, "terminated"},
  };
  for (const auto& [number, name] : kNames) {
    if (number == signal) return name;
  }
  return std::to_string(signal);
}

}  // namespace

Result<std::string> findExecutable(std::string_view name) {
  const char* searchPath = getenv("PATH");
  if (searchPath == nullptr || *searchPath == '\0') {
    return runner::notFound(name, "$PATH");
  }
  std::string_view rest = searchPath;
  for (;;) {
    std::size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    if (dir.empty()) dir = ".";  // an empty entry names the current directory
    std::string candidate(dir);
    if (!candidate.ends_with('/')) candidate += '/';
    candidate += name;
    if (isExecutableFile(candidate)) {
      if (!dir.starts_with('/')) {
        return runner::relativeMatch(name);
      }
      return candidate;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return runner::notFound(name, "$PATH");
}

Status runner::startAndWait(std::string_view program, const std::vector<std::string>& args,
                            std::string& out) {
  std::string path(program);
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(path.data());
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return systemError("pipe", errno);
  FileDescriptor readEnd(ends[0]);
  FileDescriptor writeEnd(ends[1]);

  // The pipe goes onto stdout before /dev/null is opened over stdin and stderr, so a pipe end
  // that landed on 0 or 2 is copied before it is replaced.
  posix_spawn_file_actions_t actions;
  if (int error = posix_spawn_file_actions_init(&actions); error != 0) {
    return systemError("posix_spawn_file_actions_init", error);
  }
  int error = posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
  if (error == 0) {
    error = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  if (error == 0) {
    error = posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (error != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return systemError("posix_spawn_file_actions", error);
  }
  // The program ignores SIGPIPE for its own console; the child gets the default back.
  posix_spawnattr_t attributes;
  if (error = posix_spawnattr_init(&attributes); error != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return systemError("posix_spawnattr_init", error);
  }
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  error = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return startFailure(path, strerror(error));

  // Only the child may hold the write end now, so the drain ends when the child's stdout closes.
  writeEnd.reset();
  Status drained = drain(readEnd.get(), out);
  readEnd.reset();

  int status;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return systemError("wait", errno);
  }
  if (WIFSIGNALED(status)) {
    return Error{"signal: " + signalName(WTERMSIG(status)), ChildExit{0, WTERMSIG(status)}};
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    return childExited(static_cast<unsigned long>(WEXITSTATUS(status)));
  }
  return drained;
}

}  // namespace recompose

namespace recompose {

namespace {

// What one string of the argument or environment list takes: its bytes, its NUL and its pointer.
std::size_t stringCost(std::string_view text) {
  return text.size() + 1 + sizeof(char*);
}

}  // namespace

// The kernel counts the program's path (twice: the file to run and argv[0]), every argument and
// every environment string against ARG_MAX, each with its NUL and pointer. Linux never grants
// more than 6 MiB, whatever a large stack limit makes ARG_MAX say. The margin keeps clear of
// what else a system may count, such as the interpreter of a script.
std::size_t commandLineLimit(std::string_view name) {
  constexpr std::size_t kLinuxCeiling = 6u << 20;
  constexpr std::size_t kMargin = 4096;
  Result<std::string> program = findExecutable(name);
  if (!program.ok()) return 0;
  long argMax = sysconf(_SC_ARG_MAX);
  std::size_t room = argMax > 0 ? static_cast<std::size_t>(argMax) : _POSIX_ARG_MAX;
  if (room > kLinuxCeiling) room = kLinuxCeiling;
  std::size_t used = kMargin + program.value().size() + 1 + stringCost(program.value()) +
                     2 * sizeof(char*);  // the null pointers that end both lists
  for (char** variable = environ; *variable != nullptr; ++variable)
    used += stringCost(*variable);
  return room > used ? room - used : 0;
}

std::size_t commandLineCost(std::string_view argument) {
  return stringCost(argument);
}

}  // namespace recompose
