// SPDX-License-Identifier: Apache-2.0
#include "capture/layout.h"

#include <unordered_set>

namespace recompose {
namespace {

// Bytes that every file system takes in a name, and that no shell or compose reads otherwise.
bool isSafe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

class Taken {
 public:
  Taken() {
    names_.insert(folded(kRestoreScript));
    names_.insert(folded(kManifest));
  }
  // `wanted` when it is free, else the first free "-N" after `base`.
  std::string claim(const std::string& wanted, const std::string& base) {
    std::string candidate = wanted;
    for (int n = 2; names_.contains(folded(candidate)); ++n)
      candidate = base + "-" + std::to_string(n);
    names_.insert(folded(candidate));
    return candidate;
  }

 private:
  std::unordered_set<std::string> names_;
};

// Windows drops a name's trailing dots and blanks and reserves its device names: a name that
// every file system keeps as it is.
bool isDeviceName(std::string_view name) {
  const std::string stem = folded(name.substr(0, name.find('.')));
  if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul") return true;
  return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) &&
         stem[3] >= '0' && stem[3] <= '9';
}

std::string safeName(std::string_view name) {
  std::string out;
  for (const char c : name)
    out += isSafe(c) ? c : '_';
  // A leading dot hides a folder, "." and ".." name others, and a trailing dot is dropped.
  if (!out.empty() && out.front() == '.') out.front() = '_';
  for (auto c = out.rbegin(); c != out.rend() && *c == '.'; ++c)
    *c = '_';
  if (out.empty() || isDeviceName(out)) out.insert(out.begin(), '_');
  return out;
}

}  // namespace

std::vector<std::string> assignFolders(const std::vector<std::string>& names, bool withLoose) {
  Taken taken;
  std::vector<std::string> folders;
  folders.reserve(names.size() + 1);
  // The names that are safe as they are first, so that a name made safe never takes a real one.
  std::vector<bool> safe;
  for (const std::string& name : names)
    safe.push_back(safeName(name) == name);
  folders.resize(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (safe[i]) folders[i] = taken.claim(names[i], names[i]);
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!safe[i]) {
      const std::string base = safeName(names[i]);
      folders[i] = taken.claim(base, base);
    }
  }
  if (withLoose)
    folders.push_back(taken.claim(std::string(kLooseProject), std::string(kLooseProject)));
  return folders;
}

}  // namespace recompose
