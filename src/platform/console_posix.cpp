// SPDX-License-Identifier: Apache-2.0
// The console on POSIX systems: arguments as given, unbuffered writes, local time.

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/console.h"
#include "platform/io_posix.h"

namespace recompose {

void initConsole() {
  signal(SIGPIPE, SIG_IGN);
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void writeStdout(std::string_view text) {
  (void)writeAll(STDOUT_FILENO, text);
}

void writeStderr(std::string_view text) {
  (void)writeAll(STDERR_FILENO, text);
}

Status writeStdoutWhole(std::string_view text) {
  if (int error = writeAll(STDOUT_FILENO, text); error != 0) return Error{std::strerror(error)};
  return {};
}

Status writeStdoutUnlessClosed(std::string_view text) {
  if (int error = writeAll(STDOUT_FILENO, text); error != 0 && error != EPIPE)
    return Error{std::strerror(error)};
  return {};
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
