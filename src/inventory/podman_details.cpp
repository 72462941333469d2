// SPDX-License-Identifier: Apache-2.0
#include "inventory/podman_details.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace recompose::podman {
namespace {

// podman's defaults where the request names none, as its inspections show them.
constexpr std::string_view kRuntime = "oci";
constexpr std::string_view kIpcMode = "shareable";
constexpr std::string_view kPrivateMode = "private";  // PidMode, UTSMode
constexpr std::int64_t kPidsLimit = 2048;
constexpr std::int64_t kShmSize = 65536000;  // 64000 KiB
constexpr std::int64_t kProcessLimit = 1048576;
constexpr std::string_view kStopSignal = "15";
constexpr std::int64_t kCpuPeriod = 100000;
constexpr std::int64_t kHealthInterval = 30'000'000'000;
constexpr std::int64_t kHealthTimeout = 30'000'000'000;
constexpr std::int64_t kHealthRetries = 3;
// conmon's log file, shown as json-file through the API service.
constexpr std::array<std::string_view, 2> kLogDrivers{"k8s-file", "json-file"};
// The options that podman appends to every tmpfs.
constexpr std::array<std::string_view, 5> kTmpfsOptions{"rw", "rprivate", "nosuid", "nodev",
                                                        "tmpcopyup"};
constexpr std::array<std::string_view, 3> kReadOnlyTmpfs{"/run", "/tmp", "/var/tmp"};
constexpr std::string_view kPodmanLabelPrefix = "io.podman.";
// The default network, which `bridge` means on podman.
constexpr std::string_view kDefaultNetwork = "podman";

template <std::size_t N>
bool isOneOf(std::string_view word, const std::array<std::string_view, N>& words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// The mode words that a short-form volume may carry beside "ro".
bool isModeWord(std::string_view word) {
  constexpr std::array<std::string_view, 12> kWords{
      "z",      "Z",       "nocopy",   "shared", "rshared",   "slave",
      "rslave", "private", "rprivate", "cached", "delegated", "consistent"};
  return isOneOf(word, kWords);
}

std::string withoutWords(std::string_view text, std::span<const std::string_view> dropped) {
  std::string out;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view word = text.substr(0, comma);
    if (!word.empty() && std::find(dropped.begin(), dropped.end(), word) == dropped.end()) {
      if (!out.empty()) out += ',';
      out += word;
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

std::string_view nameOf(std::string_view entry) {
  return entry.substr(0, entry.find('='));
}

// The words of podman's HostConfig.Binds that the mount points account for: its own defaults,
// the mode, and the propagation. Any other (noexec, U, O, idmap...) asked for what the file
// cannot hold.
bool isAccountedBindWord(std::string_view word) {
  constexpr std::array<std::string_view, 6> kPodmans{"rw",   "ro",     "rbind",
                                                     "bind", "nosuid", "nodev"};
  return word.empty() || isOneOf(word, kPodmans) || isModeWord(word);
}

// A word of a bind's text that the mount points do not account for, or nothing.
std::optional<std::string> unreadBindWord(const ContainerDetails& container) {
  for (const std::string& text : container.Binds) {
    const std::size_t last = text.rfind(':');
    if (last == std::string::npos || text.find(':') == last) continue;
    std::string_view mode = std::string_view(text).substr(last + 1);
    while (!mode.empty()) {
      const std::size_t comma = mode.find(',');
      const std::string_view word = mode.substr(0, comma);
      if (!isAccountedBindWord(word)) {
        return "container " + container.Name + ": its volume " + text + " has the mode word '" +
               std::string(word) + "', which the file cannot hold";
      }
      if (comma == std::string_view::npos) break;
      mode.remove_prefix(comma + 1);
    }
  }
  return std::nullopt;
}

// The container of the stack that `reference` (an ID, a prefix of one, or a name) names.
const ContainerDetails* containerOf(const ProjectDetails& stack, std::string_view reference) {
  for (const ContainerDetails& other : stack.Containers) {
    if (other.Name == reference || (!reference.empty() && other.Id.starts_with(reference)))
      return &other;
  }
  return nullptr;
}

// HostConfig.Binds again, in dockerd's short form, from the mount points: the mounts that a
// long-form request (HostConfig.Mounts) accounts for stay with it.
Status rebuildBinds(ContainerDetails& container, const ProjectDetails& stack) {
  if (const std::optional<std::string> word = unreadBindWord(container)) return Error{*word};
  std::unordered_set<std::string_view> requested;
  for (const MountRequest& mount : container.Mounts)
    requested.insert(mount.Target);
  // podman copies the volumes of a --volumes-from container into the container's own mounts;
  // volumes_from brings them back.
  for (const std::string& entry : container.VolumesFrom) {
    const ContainerDetails* from = containerOf(stack, splitVolumesFrom(entry).container);
    if (from == nullptr) continue;
    for (const MountPoint& inherited : from->MountPoints) {
      for (const MountPoint& own : container.MountPoints) {
        if (own.Destination == inherited.Destination && own.Type == inherited.Type &&
            own.Name == inherited.Name && own.Source == inherited.Source) {
          requested.insert(own.Destination);
        }
      }
    }
  }
  std::vector<std::string> binds;
  for (const MountPoint& mount : container.MountPoints) {
    if (requested.contains(mount.Destination)) continue;
    if (mount.Type == "tmpfs" && container.Tmpfs.contains(mount.Destination)) continue;
    std::string source;
    if (mount.Type == "volume") {
      source = mount.Name;
    } else if (mount.Type == "bind") {
      source = mount.Source;
    } else {
      return Error{"container " + container.Name + ": its mount at " + mount.Destination +
                   " is of the type '" + mount.Type + "', which the file cannot hold"};
    }
    if (source.empty() || source.find(':') != std::string::npos ||
        mount.Destination.find(':') != std::string::npos) {
      return Error{"container " + container.Name + ": its mount at " + mount.Destination +
                   " has a source or mount point that a volume's text cannot hold"};
    }
    std::vector<std::string_view> words;
    if (!mount.RW) words.push_back("ro");
    std::string_view mode = mount.Mode;
    while (!mode.empty()) {
      const std::size_t comma = mode.find(',');
      const std::string_view word = mode.substr(0, comma);
      if (word != "rw" && word != "ro" && !word.empty()) {
        if (!isModeWord(word)) {
          return Error{"container " + container.Name + ": its mount at " + mount.Destination +
                       " has the mode '" + mount.Mode + "', which the program cannot read"};
        }
        words.push_back(word);
      }
      if (comma == std::string_view::npos) break;
      mode.remove_prefix(comma + 1);
    }
    if (mount.Type == "bind" && !mount.Propagation.empty() && mount.Propagation != "rprivate") {
      if (!isModeWord(mount.Propagation)) {
        return Error{"container " + container.Name + ": its mount at " + mount.Destination +
                     " has the propagation '" + mount.Propagation +
                     "', which the program cannot read"};
      }
      words.push_back(mount.Propagation);
    }
    std::string bind = source + ":" + mount.Destination;
    for (std::size_t i = 0; i < words.size(); ++i) {
      bind += i == 0 ? ':' : ',';
      bind += words[i];
    }
    binds.push_back(std::move(bind));
  }
  container.Binds = std::move(binds);
  return {};
}

// podman names a compose network's container's mode `bridge`; dockerd names the network that
// compose took first by name.
void adaptNetworkMode(ContainerDetails& container) {
  if (container.NetworkMode != "bridge") return;
  const std::string* first = nullptr;
  for (const Endpoint& endpoint : container.Networks) {
    if (endpoint.Name == kDefaultNetwork) continue;
    if (first == nullptr || endpoint.Name < *first) first = &endpoint.Name;
  }
  if (first != nullptr) container.NetworkMode = *first;
}

// A binding of null is a port exposed and not published; the API service lists the published
// ones among the exposed too, podman's own inspection none.
void adaptPorts(ContainerDetails& container) {
  std::vector<std::pair<std::string, std::vector<PortBinding>>> published;
  std::unordered_set<std::string> exposed(container.ExposedPorts.begin(),
                                          container.ExposedPorts.end());
  for (auto& [key, bindings] : container.PortBindings) {
    if (bindings.empty()) {
      if (exposed.insert(key).second) container.ExposedPorts.push_back(key);
    } else {
      published.emplace_back(key, std::move(bindings));
    }
  }
  container.PortBindings = std::move(published);
}

void adaptEnvironment(ContainerDetails& container, const ImageDetails* image) {
  const auto imageSets = [&](std::string_view name) {
    if (image == nullptr) return false;
    return std::any_of(image->Env.begin(), image->Env.end(),
                       [&](const std::string& entry) { return nameOf(entry) == name; });
  };
  const std::string hostname = "HOSTNAME=" + container.Hostname;
  std::erase_if(container.Env, [&](const std::string& entry) {
    return (entry == "TERM=xterm" && !imageSets("TERM")) ||
           (entry == "container=podman" && !imageSets("container")) || entry == hostname;
  });
  std::stable_sort(
      container.Env.begin(), container.Env.end(),
      [](const std::string& a, const std::string& b) { return nameOf(a) < nameOf(b); });
  // podman reports the root where neither the image nor the request names a folder.
  if (container.WorkingDir == "/" && (image == nullptr || image->WorkingDir.empty()))
    container.WorkingDir.clear();
}

// podman's own inspection names a capability with its prefix, the API service without.
void adaptCapabilities(std::vector<std::string>& capabilities) {
  for (std::string& capability : capabilities) {
    if (capability.starts_with("CAP_")) capability.erase(0, 4);
  }
}

// podman names a limit as the kernel does (RLIMIT_NOFILE), and adds its own process limit beside
// any that was asked for.
void adaptUlimits(std::vector<Ulimit>& ulimits) {
  for (Ulimit& ulimit : ulimits) {
    if (!ulimit.Name.starts_with("RLIMIT_")) continue;
    ulimit.Name.erase(0, 7);
    std::transform(ulimit.Name.begin(), ulimit.Name.end(), ulimit.Name.begin(), [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
  }
  std::erase_if(ulimits, [](const Ulimit& ulimit) {
    return ulimit.Name == "nproc" && ulimit.Soft == kProcessLimit && ulimit.Hard == kProcessLimit;
  });
}

void adaptDefaults(ContainerDetails& container, std::string_view defaultLogDriver) {
  if (container.Runtime == kRuntime) container.Runtime.clear();
  if (container.IpcMode == kIpcMode) container.IpcMode.clear();
  if (container.PidMode == kPrivateMode) container.PidMode.clear();
  if (container.UTSMode == kPrivateMode) container.UTSMode.clear();
  if (container.PidsLimit == kPidsLimit) container.PidsLimit.reset();
  if (container.ShmSize == kShmSize) container.ShmSize = 0;
  if (container.StopSignal == kStopSignal) container.StopSignal.clear();
  container.StopSignal = signalName(container.StopSignal);
  if (container.StopTimeout == 0) container.StopTimeout.reset();
  // podman reports 0 and -1 alike where none was asked for.
  if (container.MemorySwappiness && *container.MemorySwappiness <= 0)
    container.MemorySwappiness.reset();
  if (container.NanoCpus > 0 && container.CpuPeriod == kCpuPeriod &&
      container.CpuQuota * 1'000'000'000 == container.NanoCpus * kCpuPeriod) {
    container.CpuPeriod = 0;
    container.CpuQuota = 0;
  }
  if (container.Healthcheck && !container.Healthcheck->Test.empty()) {
    HealthConfig& check = *container.Healthcheck;
    if (check.Interval == kHealthInterval) check.Interval = 0;
    if (check.Timeout == kHealthTimeout) check.Timeout = 0;
    if (check.Retries == kHealthRetries) check.Retries = 0;
  }
  for (auto& [path, options] : container.Tmpfs)
    options = withoutWords(options, kTmpfsOptions);
  // A read-only container gets these three writable (containers.conf's read_only_tmpfs).
  if (container.ReadonlyRootfs) {
    for (const std::string_view path : kReadOnlyTmpfs) {
      if (const auto found = container.Tmpfs.find(path);
          found != container.Tmpfs.end() && found->second.empty()) {
        container.Tmpfs.erase(found);
      }
    }
  }
  adaptCapabilities(container.CapAdd);
  adaptCapabilities(container.CapDrop);
  // A privileged container has every capability: what podman lists as dropped is what the host
  // withholds from it.
  if (container.Privileged) container.CapDrop.clear();
  adaptUlimits(container.Ulimits);
  std::erase_if(container.Labels,
                [](const auto& label) { return label.first.starts_with(kPodmanLabelPrefix); });
  if (container.LogConfig.empty() && (isOneOf(std::string_view(container.LogType), kLogDrivers) ||
                                      container.LogType == defaultLogDriver)) {
    container.LogType.clear();
  }
}

// What podman sets by itself on a network: its IPAM driver, and the isolation that its API
// service gives every network it creates (which its own inspection shows, the API service not).
// podman has no attachable flag: any network is, as docker-compose 1.x asks.
void adaptNetwork(NetworkDetails& network) {
  // The API service calls it "default", as dockerd does its own.
  if (network.IpamDriver == "host-local") network.IpamDriver = "default";
  if (const auto driver = network.IpamOptions.find("driver");
      driver != network.IpamOptions.end() && driver->second == "host-local") {
    network.IpamOptions.erase(driver);
  }
  if (const auto isolate = network.Options.find("isolate");
      isolate != network.Options.end() && isolate->second == "true") {
    network.Options.erase(isolate);
  }
  network.Attachable = !labelOf(network.Labels, "com.docker.compose.version").starts_with("2");
}

}  // namespace

std::string signalName(const std::string& signal) {
  constexpr std::array<std::string_view, 32> kNames{
      "",          "SIGHUP",  "SIGINT",    "SIGQUIT", "SIGILL",   "SIGTRAP", "SIGABRT", "SIGBUS",
      "SIGFPE",    "SIGKILL", "SIGUSR1",   "SIGSEGV", "SIGUSR2",  "SIGPIPE", "SIGALRM", "SIGTERM",
      "SIGSTKFLT", "SIGCHLD", "SIGCONT",   "SIGSTOP", "SIGTSTP",  "SIGTTIN", "SIGTTOU", "SIGURG",
      "SIGXCPU",   "SIGXFSZ", "SIGVTALRM", "SIGPROF", "SIGWINCH", "SIGIO",   "SIGPWR",  "SIGSYS"};
  if (signal.empty() || signal.size() > 2 ||
      !std::all_of(signal.begin(), signal.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return signal;
  }
  const std::size_t number = static_cast<std::size_t>(std::stoi(signal));
  if (number == 0 || number >= kNames.size()) return signal;
  return std::string(kNames[number]);
}

Status adaptDetails(ProjectDetails& stack) {
  // containers.conf's default_subnet_pools, which podman's info does not show.
  if (stack.Engine.DefaultAddressPools.empty()) {
    stack.Engine.DefaultAddressPools = {{"10.89.0.0/16", 24},
                                        {"10.90.0.0/15", 24},
                                        {"10.92.0.0/14", 24},
                                        {"10.96.0.0/11", 24},
                                        {"10.128.0.0/9", 24}};
  }
  for (NetworkDetails& network : stack.Networks)
    adaptNetwork(network);
  for (ContainerDetails& container : stack.Containers) {
    if (Status binds = rebuildBinds(container, stack); !binds.ok()) return binds;
    const ImageDetails* image = nullptr;
    for (const ImageDetails& candidate : stack.Images) {
      if (candidate.Id == container.Image) image = &candidate;
    }
    adaptNetworkMode(container);
    adaptPorts(container);
    adaptEnvironment(container, image);
    adaptDefaults(container, stack.Engine.DefaultLogDriver);
  }
  return {};
}

}  // namespace recompose::podman
