// SPDX-License-Identifier: Apache-2.0
// The floor of the process benchmarks: the children that the program starts, started the same
// way (posix_spawn, stdin and stderr on /dev/null, stdout through a pipe, read to the end, then
// waited for), one after another, with the same arguments, and nothing else.
//
// Usage: floor DOCKER_PATH

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "inventory/inspection.h"
#include "inventory/listing.h"

extern char** environ;

namespace {

// Runs the child and leaves its whole standard output in `out`; false on any failure.
bool run(const char* path, std::initializer_list<const char*> args, std::string& out) {
  char* argv[8];
  std::size_t count = 0;
  argv[count++] = const_cast<char*>(path);
  for (const char* arg : args)
    argv[count++] = const_cast<char*>(arg);
  argv[count] = nullptr;

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int error = posix_spawn(&pid, path, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  if (error != 0) {
    close(ends[0]);
    return false;
  }

  out.clear();
  char buffer[64 * 1024];
  ssize_t got;
  while ((got = read(ends[0], buffer, sizeof buffer)) > 0)
    out.append(buffer, static_cast<std::size_t>(got));
  close(ends[0]);
  int status;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: floor DOCKER_PATH\n", stderr);
    return 2;
  }
  const std::string listingTemplate(recompose::kListingTemplate);
  const std::string inspectionTemplate(recompose::kInspectionTemplate);
  std::string listing;
  if (!run(argv[1], {"ps", "--format", listingTemplate.c_str()}, listing)) return 1;

  // Each line begins with the ID and a blank.
  std::string inspection;
  std::string id;
  for (std::size_t start = 0; start < listing.size();) {
    std::size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    id.assign(listing, start, std::min(listing.find(' ', start), end) - start);
    if (!run(argv[1], {"inspect", "--format", inspectionTemplate.c_str(), id.c_str()},
             inspection)) {
      return 1;
    }
    start = end + 1;
  }
  return 0;
}
