// SPDX-License-Identifier: Apache-2.0
// A stand-in for the docker client in the process benchmarks: it answers from numbers alone, in
// one write, and starts fast (linked statically, no interpreter). It answers
//   ps [-a] --format LISTING_TEMPLATE
//   inspect --format INSPECTION_TEMPLATE ID     one container, as the default export asks
//   inspect [--type KIND] NAME...               the full JSON array, as the client prints it
//   KIND inspect NAME...                        KIND: container, image, network, volume
//   info --format TEMPLATE                      recreate mode's question: no swarm here, the
//                                               log driver json-file, no address pools
// for the made-up project of full_json.h.
//
// RECOMPOSE_FAKE_CONTAINERS: how many containers the listing shows (default 10).
// RECOMPOSE_FAKE_ENV: environment entries per container (default 20).
// RECOMPOSE_FAKE_SHAPE: the entries' shape, mix (the default), plain or words (bench/samples.h).
// RECOMPOSE_FAKE_ENV_BYTES: the size of each words entry, if not its own (about 45 bytes).
// RECOMPOSE_FAKE_LOG=FILE: append each command line to FILE, for the floor to replay: the number
//   of arguments and a line feed, then each argument and a NUL byte.
// Arguments other than these end it with exit status 2; a name it does not know, with status 1
// and docker's error line.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "full_json.h"
#include "inventory/inspection.h"
#include "inventory/listing.h"
#include "samples.h"

namespace {

using recompose::bench::appendJsonString;
using recompose::bench::EnvShape;
using recompose::bench::kNetworkSamples;

constexpr std::string_view kEngineInfo =
    R"({"Swarm":{"ControlAvailable":false},"LoggingDriver":"json-file","DefaultAddressPools":null})"
    "\n";

std::size_t setting(const char* name, std::size_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::strtoull(value, nullptr, 10) : fallback;
}

EnvShape shapeSetting() {
  const char* value = std::getenv("RECOMPOSE_FAKE_SHAPE");
  const std::string_view shape = value != nullptr ? value : "mix";
  if (shape == "plain") return EnvShape::Plain;
  if (shape == "words") return EnvShape::Words;
  if (shape != "mix") std::exit(2);
  return EnvShape::Mix;
}

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = write(fd, text.data(), text.size());
    if (written <= 0) std::exit(1);
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

void logCommand(int argc, char** argv) {
  const char* path = std::getenv("RECOMPOSE_FAKE_LOG");
  if (path == nullptr) return;
  std::string record = std::to_string(argc - 1) + "\n";
  for (int i = 1; i < argc; ++i) {
    record += argv[i];
    record += '\0';
  }
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) std::exit(1);
  writeAll(fd, record);
  close(fd);
}

std::string inspection(std::string_view id, std::size_t envEntries, EnvShape shape) {
  std::string out = "[[";
  const std::vector<std::string> entries =
      recompose::bench::envEntries(shape, envEntries, id, setting("RECOMPOSE_FAKE_ENV_BYTES", 0));
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (k > 0) out += ',';
    appendJsonString(out, entries[k]);
  }
  out += ']';
  for (std::string_view network : kNetworkSamples) {
    out += ',';
    appendJsonString(out, network);
  }
  out += "]\n";
  return out;
}

// `docker KIND inspect NAME...`: the objects in the order asked, as one JSON array.
int inspectAll(std::string_view kind, const std::vector<std::string_view>& names) {
  if (names.empty()) return 2;
  recompose::bench::FakeEngine engine;
  engine.containers = setting("RECOMPOSE_FAKE_CONTAINERS", 10);
  engine.envEntries = setting("RECOMPOSE_FAKE_ENV", 20);
  engine.shape = shapeSetting();
  engine.wordsBytes = setting("RECOMPOSE_FAKE_ENV_BYTES", 0);
  std::string out;
  std::string_view unknown;
  if (!recompose::bench::fakeInspect(engine, kind, names, out, unknown)) {
    writeAll(STDOUT_FILENO, "[]\n");
    writeAll(STDERR_FILENO, "Error: No such " + std::string(kind == "container" ? "object" : kind) +
                                ": " + std::string(unknown) + "\n");
    return 1;
  }
  writeAll(STDOUT_FILENO, out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  logCommand(argc, argv);
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  auto is = [&](std::initializer_list<std::string_view> expected) {
    return args.size() == expected.size() && std::equal(args.begin(), args.end(), expected.begin());
  };
  if (is({"ps", "--format", recompose::kListingTemplate}) ||
      is({"ps", "-a", "--format", recompose::kListingTemplate})) {
    writeAll(STDOUT_FILENO,
             recompose::bench::fakeListing(setting("RECOMPOSE_FAKE_CONTAINERS", 10)));
    return 0;
  }
  if (args.size() == 4 && args[0] == "inspect" && args[1] == "--format" &&
      args[2] == recompose::kInspectionTemplate) {
    writeAll(STDOUT_FILENO, inspection(args[3], setting("RECOMPOSE_FAKE_ENV", 20), shapeSetting()));
    return 0;
  }
  if (args.size() == 3 && args[0] == "info" && args[1] == "--format") {
    writeAll(STDOUT_FILENO, kEngineInfo);
    return 0;
  }

  // The inspections of whole objects: KIND inspect NAME..., or inspect [--type KIND] NAME...
  std::string_view kind = "container";
  std::size_t first = 1;
  if (args.size() >= 2 && args[1] == "inspect" &&
      (args[0] == "container" || args[0] == "image" || args[0] == "network" ||
       args[0] == "volume")) {
    kind = args[0];
    first = 2;
  } else if (args.empty() || args[0] != "inspect") {
    return 2;
  } else if (args.size() >= 3 && args[1] == "--type") {
    kind = args[2];
    first = 3;
  } else if (args.size() >= 2 && args[1].starts_with("--type=")) {
    kind = args[1].substr(7);
    first = 2;
  }
  if (kind != "container" && kind != "image" && kind != "network" && kind != "volume") return 2;
  std::vector<std::string_view> names(args.begin() + static_cast<std::ptrdiff_t>(first),
                                      args.end());
  for (std::string_view name : names)
    if (name.starts_with("-")) return 2;
  return inspectAll(kind, names);
}
