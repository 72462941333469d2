// The console on POSIX systems: arguments as given, unbuffered writes, local time.

#include <errno.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>

#include "platform/console.h"

namespace recompose {

namespace {

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t count = write(fd, text.data(), text.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(count));
  }
}

}  // namespace

void initConsole() {
  signal(SIGPIPE, SIG_IGN);
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void writeStdout(std::string_view text) {
  writeAll(STDOUT_FILENO, text);
}

void writeStderr(std::string_view text) {
  writeAll(STDERR_FILENO, text);
}

std::string localTimestamp() {
  tzset();
  time_t now = time(nullptr);
  struct tm local;
  char text[32];
  if (localtime_r(&now, &local) == nullptr ||
      strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local) == 0) {
    return "0000/00/00 00:00:00";
  }
  return text;
}

}  // namespace recompose
