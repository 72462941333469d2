// SPDX-License-Identifier: Apache-2.0
// The floor of the process benchmarks: the children that the program starts, started the same
// way (posix_spawn, stdin and stderr on /dev/null, stdout through a pipe, read to the end, then
// waited for), one after another, with the same arguments, and nothing else.
//
// Usage: floor DOCKER_PATH
//          the default export's children: the listing, then one inspection per listed line
//        floor --replay LOG DOCKER_PATH
//          the command lines that the fake client logged (RECOMPOSE_FAKE_LOG) during one run of
//          the program, in their order: for recreate mode's few children

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "inventory/inspection.h"
#include "inventory/listing.h"

extern char** environ;

namespace {

// Runs the child and leaves its whole standard output in `out`; false on any failure.
bool run(const char* path, const std::vector<std::string>& args, std::string& out) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path));
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int error = posix_spawn(&pid, path, &actions, nullptr, argv.data(), environ);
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

int defaultExport(const char* docker) {
  std::string listing;
  if (!run(docker, {"ps", "--format", std::string(recompose::kListingTemplate)}, listing)) return 1;

  // Each line begins with the ID and a blank.
  std::vector<std::string> args = {"inspect", "--format",
                                   std::string(recompose::kInspectionTemplate), ""};
  std::string inspection;
  for (std::size_t start = 0; start < listing.size();) {
    std::size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    args.back().assign(listing, start, std::min(listing.find(' ', start), end) - start);
    if (!run(docker, args, inspection)) return 1;
    start = end + 1;
  }
  return 0;
}

// Each record of the log: the number of arguments and a line feed, then each argument and a NUL.
bool readLog(const char* path, std::vector<std::vector<std::string>>& commands) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  std::string log;
  char buffer[64 * 1024];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    log.append(buffer, got);
  std::fclose(file);
  for (std::size_t at = 0; at < log.size();) {
    std::size_t line = log.find('\n', at);
    if (line == std::string::npos) return false;
    std::size_t count = std::strtoull(log.c_str() + at, nullptr, 10);
    at = line + 1;
    std::vector<std::string>& args = commands.emplace_back();
    for (std::size_t k = 0; k < count; ++k) {
      std::size_t end = log.find('\0', at);
      if (end == std::string::npos) return false;
      args.emplace_back(log, at, end - at);
      at = end + 1;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) return defaultExport(argv[1]);
  if (argc == 4 && argv[1] == std::string_view("--replay")) {
    // Read before the first child starts, as the program knows its arguments before each.
    std::vector<std::vector<std::string>> commands;
    if (!readLog(argv[2], commands)) {
      std::fputs("floor: cannot read the log\n", stderr);
      return 1;
    }
    std::string out;
    for (const std::vector<std::string>& args : commands)
      if (!run(argv[3], args, out)) return 1;
    return 0;
  }
  std::fputs("usage: floor DOCKER_PATH | floor --replay LOG DOCKER_PATH\n", stderr);
  return 2;
}
