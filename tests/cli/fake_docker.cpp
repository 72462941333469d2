// SPDX-License-Identifier: Apache-2.0
// A stand-in for the docker client in tests: answers "ps", "inspect", "image inspect",
// "network inspect", "volume inspect" and "info" from a scenario file and appends the arguments
// of every call to a log.
//
// FAKE_DOCKER_SCENARIO names the scenario file: one directive per line, lines starting with '#'
// ignored. TEXT is the rest of the line after one blank; in it "\\" is a backslash, "\n" a line
// feed and "\xHH" the byte HH; every other byte stands for itself.
//
//   ps print TEXT              append TEXT to the output of "ps" (also "ps -a")
//   ps repeat N TEXT           append TEXT N times
//   ps exit N                  exit with code N once the output is written (default 0)
//   ps signal N                raise signal N once the output is written
//   ps sigpipe TEXT            append TEXT, then how this process finds SIGPIPE: "default",
//                              "ignored" or "caught" (from /proc/self/status), else "unknown"
//   inspect ID print TEXT      the same four for "inspect --format TEMPLATE ... ID"; the ID "*"
//   inspect ID repeat N TEXT   serves every ID that has no directive of its own
//   inspect ID exit N
//   inspect ID signal N
//
// An inspection of an ID that the scenario does not mention prints nothing and exits with 1, as
// the real client does for a container that does not exist.
//
// The inspections without a template print, as the real client does, one JSON array of the
// objects that the scenario gives for the names or IDs asked for, in the order asked, and exit
// with 1 when one of them has none, or when none is asked for. KIND is "containers" for "inspect
// ID...", "images" for "image inspect ID...", "networks" for "network inspect NAME..." and
// "volumes" for "volume inspect NAME...":
//
//   KIND object NAME TEXT      the JSON object TEXT stands for NAME, and for any start of it
//                              that no other object's NAME starts with
//   KIND print TEXT            print TEXT in place of the array (all of them, in file order)
//   KIND exit N                exit with code N once the output is written, whatever was found
//   KIND signal N              raise signal N once the output is written
//
//   info print TEXT            append TEXT to the output of "info", whatever its options
//   info exit N                exit with code N once the output is written (default 0)
//                              Without either, "info" answers as an engine in no swarm, its log
//                              driver json-file, with no address pools of its own.
//   podman-info print TEXT     the same two for an "info" whose template is podman's own
//   podman-info exit N         ("{{json .Host.LogDriver}}"), where the scenario has either;
//                              else the "info" directives answer it too.
//
// A swarm manager's commands (a block of its own):
//
//   stacks print TEXT          the output of "stack ls" and its exit code
//   stacks exit N
//   service-ls print TEXT      the output of "service ls" and its exit code
//   service-ls exit N
//   services object ID TEXT    "service inspect ID...", as the inspections without a template
//   services exit N
//
// Options before the names (--type X, --format X, -f X, or any --name=value) are skipped, up to
// a "--", after which every argument is a name. A call
// of any other command exits with 125.
//
// FAKE_DOCKER_LOG names the log. Each call appends the number of arguments on a line of its own,
// then every argument (program name excluded) as "LENGTH:BYTES\n".

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

void useBinaryStdout() {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
}

std::string readFile(const char* path) {
  std::string text;
  if (std::FILE* file = std::fopen(path, "rb")) {
    char buffer[1 << 16];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
      text.append(buffer, count);
    std::fclose(file);
  }
  return text;
}

void appendLog(const char* path, const std::vector<std::string>& args) {
  std::string record = std::to_string(args.size() - 1) + "\n";
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string_view arg = args[i];
    record += std::to_string(arg.size()) + ":";
    record += arg;
    record += "\n";
  }
  if (std::FILE* log = std::fopen(path, "ab")) {
    std::fwrite(record.data(), 1, record.size(), log);
    std::fclose(log);
  }
}

std::string unescape(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      bytes += text[i];
    } else if (text[i + 1] == 'n') {
      bytes += '\n';
      ++i;
    } else if (text[i + 1] == 'x' && i + 3 < text.size()) {
      bytes += static_cast<char>(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    } else {
      bytes += text[i + 1];
      ++i;
    }
  }
  return bytes;
}

// Takes the next blank-separated word off the front of `line`.
std::string_view word(std::string_view& line) {
  std::size_t blank = line.find(' ');
  std::string_view first = line.substr(0, blank);
  line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
  return first;
}

// The disposition of SIGPIPE that this process was started with, as the kernel reports it.
std::string sigpipeDisposition() {
  std::string status = readFile("/proc/self/status");
  auto hasSigpipe = [&](std::string_view field) -> int {
    std::size_t at = status.find(field);
    if (at == std::string::npos) return -1;
    unsigned long long mask = std::strtoull(status.c_str() + at + field.size(), nullptr, 16);
    constexpr int kSigpipe = 13;  // Linux's number; the only system with a /proc/self/status here
    return static_cast<int>((mask >> (kSigpipe - 1)) & 1);
  };
  int ignored = hasSigpipe("\nSigIgn:");
  int caught = hasSigpipe("\nSigCgt:");
  if (ignored < 0 || caught < 0) return "unknown";
  return ignored ? "ignored" : caught ? "caught" : "default";
}

// Recreate mode's question as an engine in no swarm answers it, in scenario TEXT.
constexpr std::string_view kEngineInfo =
    R"({"Swarm":{"ControlAvailable":false},"LoggingDriver":"json-file","DefaultAddressPools":null}\n)";

struct Directive {
  std::string_view verb;
  std::string_view rest;
};

// The scenario's directive lines, comments and empty lines left out.
std::vector<std::string_view> directiveLines(std::string_view scenario) {
  std::vector<std::string_view> lines;
  while (!scenario.empty()) {
    std::size_t end = scenario.find('\n');
    std::string_view line = scenario.substr(0, end);
    scenario.remove_prefix(end == std::string_view::npos ? scenario.size() : end + 1);
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

// The directives for `target` ("ps", or the ID of an inspection), in file order.
std::vector<Directive> directivesFor(std::string_view scenario, bool inspect,
                                     std::string_view target) {
  std::vector<Directive> own, wildcard;
  for (std::string_view line : directiveLines(scenario)) {
    std::string_view kind = word(line);
    if (!inspect && kind == "ps") {
      own.push_back({word(line), line});
    } else if (inspect && kind == "inspect") {
      std::string_view id = word(line);
      std::string_view verb = word(line);
      if (id == target) own.push_back({verb, line});
      if (id == "*") wildcard.push_back({verb, line});
    }
  }
  return own.empty() ? wildcard : own;
}

void write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// Ends as a scenario's exit or signal directive says, once the output is out.
int finish(int exitCode, int signal) {
  std::fflush(stdout);
  if (signal != 0) {
    std::signal(signal, SIG_DFL);  // a sanitizer's handler would turn the signal into an exit code
    std::raise(signal);
  }
  return exitCode;
}

// "ps", or the template inspection of one ID.
int answerFromDirectives(const std::vector<Directive>& directives) {
  int exitCode = 0;
  int signal = 0;
  for (auto [verb, rest] : directives) {
    if (verb == "print") {
      write(unescape(rest));
    } else if (verb == "repeat") {
      long count = std::stol(std::string(word(rest)));
      std::string text = unescape(rest);
      for (long i = 0; i < count; ++i)
        write(text);
    } else if (verb == "sigpipe") {
      write(unescape(rest) + sigpipeDisposition() + "\n");
    } else if (verb == "exit") {
      exitCode = std::stoi(std::string(rest));
    } else if (verb == "signal") {
      signal = std::stoi(std::string(rest));
    }
  }
  return finish(exitCode, signal);
}

// The directives of one kind of the scenario, in file order.
std::vector<Directive> directivesOf(std::string_view scenario, std::string_view kind) {
  std::vector<Directive> directives;
  for (std::string_view line : directiveLines(scenario)) {
    if (word(line) == kind) directives.push_back({word(line), line});
  }
  return directives;
}

// An inspection without a template of `names`: the array of their objects, as the client
// indents it, or what the scenario prints in its place.
int answerWithObjects(std::string_view scenario, std::string_view kind,
                      const std::vector<std::string>& names) {
  if (names.empty()) return 1;  // the client asks for at least one name
  std::vector<std::pair<std::string_view, std::string_view>> objects;
  std::string printed;
  bool replaced = false;
  std::optional<int> exitCode;
  int signal = 0;
  for (std::string_view line : directiveLines(scenario)) {
    if (word(line) != kind) continue;
    std::string_view verb = word(line);
    if (verb == "object") {
      std::string_view name = word(line);
      objects.emplace_back(name, line);
    } else if (verb == "print") {
      printed += unescape(line);
      replaced = true;
    } else if (verb == "exit") {
      exitCode = std::stoi(std::string(line));
    } else if (verb == "signal") {
      signal = std::stoi(std::string(line));
    }
  }
  std::string array = "[";
  bool missing = false;
  for (const std::string& name : names) {
    // Like the client, take the name as it is, else as the start of one (a short ID).
    auto object = std::find_if(objects.begin(), objects.end(),
                               [&](const auto& entry) { return entry.first == name; });
    if (object == objects.end()) {
      object = std::find_if(objects.begin(), objects.end(),
                            [&](const auto& entry) { return entry.first.starts_with(name); });
      // A start that two different objects share names neither, as the client says.
      if (object != objects.end() &&
          std::any_of(objects.begin(), objects.end(), [&](const auto& entry) {
            return entry.first.starts_with(name) && entry.second != object->second;
          })) {
        object = objects.end();
      }
    }
    if (object == objects.end()) {
      missing = true;
      continue;
    }
    array += array.size() == 1 ? "\n    " : ",\n    ";
    array += unescape(object->second);
  }
  array += array.size() == 1 ? "]\n" : "\n]\n";
  write(replaced ? printed : array);
  return finish(exitCode.value_or(missing ? 1 : 0), signal);
}

// The arguments from `first` on that are no options, and whether a template was among them.
std::vector<std::string> operands(const std::vector<std::string>& args, std::size_t first,
                                  bool& templated) {
  std::vector<std::string> names;
  templated = false;
  bool optionsEnded = false;
  for (std::size_t i = first; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--" && !optionsEnded) {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      names.push_back(args[i]);
      continue;
    }
    if (arg == "--format" || arg == "-f" || arg.starts_with("--format=")) templated = true;
    if (arg == "--format" || arg == "-f" || arg == "--type") ++i;  // the option's value
  }
  return names;
}

// --- A swarm manager's commands: stack ls, service ls, service inspect.

bool isSwarmCommand(const std::vector<std::string>& args) {
  return args.size() > 2 && (args[1] == "stack" || args[1] == "service") &&
         (args[2] == "ls" || args[2] == "inspect");
}

int answerSwarmCommand(std::string_view scenario, const std::vector<std::string>& args) {
  if (args[1] == "stack") {
    return args[2] == "ls" ? answerFromDirectives(directivesOf(scenario, "stacks")) : 125;
  }
  if (args[2] == "ls") return answerFromDirectives(directivesOf(scenario, "service-ls"));
  bool templated = false;
  return answerWithObjects(scenario, "services", operands(args, 3, templated));
}

// --- End of the swarm manager's commands.

}  // namespace

int main(int argc, char** argv) {
  useBinaryStdout();
  // The arguments as the program itself reads them; on Windows argv is in the ANSI code page.
  std::vector<std::string> args = recompose::commandLineArguments(argc, argv);
  if (const char* log = std::getenv("FAKE_DOCKER_LOG")) appendLog(log, args);
  const char* scenarioPath = std::getenv("FAKE_DOCKER_SCENARIO");
  std::string scenario = scenarioPath ? readFile(scenarioPath) : std::string();

  std::string_view command = args.size() > 1 ? std::string_view(args[1]) : "";
  std::string_view subcommand = args.size() > 2 ? std::string_view(args[2]) : "";
  bool templated = false;
  if (command == "ps") return answerFromDirectives(directivesFor(scenario, false, "ps"));
  if (isSwarmCommand(args)) return answerSwarmCommand(scenario, args);
  if (command == "info") {
    std::vector<Directive> directives;
    if (args.back() == "{{json .Host.LogDriver}}")
      directives = directivesOf(scenario, "podman-info");
    if (directives.empty()) directives = directivesOf(scenario, "info");
    if (directives.empty()) directives.push_back({"print", kEngineInfo});
    return answerFromDirectives(directives);
  }
  if (command == "inspect") {
    std::vector<std::string> ids = operands(args, 2, templated);
    if (!templated) return answerWithObjects(scenario, "containers", ids);
    std::vector<Directive> directives = directivesFor(scenario, true, args.back());
    if (directives.empty()) return 1;
    return answerFromDirectives(directives);
  }
  if (subcommand == "inspect") {
    std::string_view kind = command == "image"     ? "images"
                            : command == "network" ? "networks"
                            : command == "volume"  ? "volumes"
                                                   : "";
    if (!kind.empty()) return answerWithObjects(scenario, kind, operands(args, 3, templated));
  }
  return 125;
}
