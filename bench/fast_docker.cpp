// SPDX-License-Identifier: Apache-2.0
// A stand-in for the docker client in the process benchmarks: it answers "ps" and "inspect" from
// numbers alone, in one write, and starts fast (linked statically, no interpreter).
//
// RECOMPOSE_FAKE_CONTAINERS: how many containers the listing shows (default 10).
// RECOMPOSE_FAKE_ENV: environment entries per container (default 20).
// RECOMPOSE_FAKE_PLAIN=1: only the entries that JSON carries without an escape, as most real
//   environments are; by default every container has the full mix, escapes and non-ASCII included.
// Arguments other than the ones the program passes end it with exit status 2.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "inventory/inspection.h"
#include "inventory/listing.h"
#include "samples.h"

namespace {

using recompose::bench::kEnvSamples;
using recompose::bench::kNetworkSamples;

std::size_t setting(const char* name, std::size_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::strtoull(value, nullptr, 10) : fallback;
}

void writeAll(std::string_view text) {
  while (!text.empty()) {
    ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
    if (written <= 0) std::exit(1);
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Newest first, as the client lists them: the IDs count down.
std::string listing(std::size_t containers) {
  std::string out;
  char line[160];
  for (std::size_t i = containers; i-- > 0;) {
    int length = std::snprintf(
        line, sizeof line,
        "%012zx shop_svc%zu.1.task%zu registry.example.com/shop/svc%zu:1.%zu.0 shop \n", i, i + 1,
        i % 997, i % 50, i % 9);
    out.append(line, static_cast<std::size_t>(length));
  }
  return out;
}

// The samples an inspection draws on: all of them, or only those printed without an escape.
std::vector<std::string_view> envSamples(bool plain) {
  std::vector<std::string_view> samples;
  for (std::string_view sample : kEnvSamples) {
    bool needsNoEscape = true;
    for (char c : sample) {
      auto byte = static_cast<unsigned char>(c);
      needsNoEscape = needsNoEscape && byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\';
    }
    if (!plain || needsNoEscape) samples.push_back(sample);
  }
  return samples;
}

std::string inspection(std::size_t envEntries, bool plain) {
  const std::vector<std::string_view> samples = envSamples(plain);
  std::string out = "[[";
  for (std::size_t k = 0; k < envEntries; ++k) {
    if (k > 0) out += ',';
    std::string entry;
    if (k >= samples.size()) {
      entry += 'X';
      entry += std::to_string(k / samples.size());
      entry += '_';
    }
    entry += samples[k % samples.size()];
    recompose::bench::appendJsonString(out, entry);
  }
  out += ']';
  for (std::string_view network : kNetworkSamples) {
    out += ',';
    recompose::bench::appendJsonString(out, network);
  }
  out += "]\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view command = argc > 1 ? argv[1] : "";
  if (argc == 4 && command == "ps" && argv[2] == std::string_view("--format") &&
      argv[3] == recompose::kListingTemplate) {
    writeAll(listing(setting("RECOMPOSE_FAKE_CONTAINERS", 10)));
    return 0;
  }
  if (argc == 5 && command == "inspect" && argv[2] == std::string_view("--format") &&
      argv[3] == recompose::kInspectionTemplate) {
    writeAll(
        inspection(setting("RECOMPOSE_FAKE_ENV", 20), setting("RECOMPOSE_FAKE_PLAIN", 0) == 1));
    return 0;
  }
  return 2;
}
