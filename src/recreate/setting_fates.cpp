// SPDX-License-Identifier: Apache-2.0
#include "recreate/setting_fates.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace recompose {
namespace {

// Shared by the notes on settings that this compose version cannot express. Some of them append in
// parentheses the key that a newer compose takes, so the text ends without a full stop.
constexpr std::string_view kNoKeyIn1_29 = "docker-compose 1.29.2 has no key for it";

// Builds the note for a text setting, or returns an empty string when the setting is unset, which
// stands for nothing to report. With the value "0-1", the flag "--cpuset-mems" and kNoKeyIn1_29 it
// gives "--cpuset-mems 0-1 did not come back, as docker-compose 1.29.2 has no key for it".
std::string unlessEmpty(const std::string& value, std::string_view flag, std::string_view why) {
  if (value.empty()) return {};
  return std::string(flag) + " " + value + " did not come back, as " + std::string(why);
}

// The counterpart of unlessEmpty for numbers, with zero as the unset value and a fixed reason. A
// value of 500 for "--io-maxiops" gives "--io-maxiops 500 did not come back, as compose has no key
// for it". A negative value is reported too, as only zero is silent.
std::string unlessZero(std::int64_t value, std::string_view flag) {
  if (value == 0) return {};
  return std::string(flag) + " " + std::to_string(value) +
         " did not come back, as compose has no key for it";
}

// Tells the engine's predefined networks from the user's by exact name. The note on
// NetworkSettings.Networks relies on it to list the user networks alone, so that "host" and "none"
// are not named there.
bool isBuiltinNetwork(std::string_view name) {
  return name == "bridge" || name == "host" || name == "none";
}

// The engine's own cgroup namespace mode: "host" on cgroup v1, "private" on v2. Unknown (podman,
// an engine that does not say), no mode counts as asked for.
std::string_view defaultCgroupns(const EngineInfo& engine) {
  // The version is compared as text, and any other value, the empty one included, falls through to
  // the empty result. The CgroupnsMode row takes that result as a reason to stay silent.
  if (engine.CgroupVersion == "1") return "host";
  if (engine.CgroupVersion == "2") return "private";
  return {};
}

// A LostSetting's parameters, short enough to keep a row on a few lines.
using C = const ContainerDetails&;
using E = const EngineInfo&;

// One row per setting of the engine's inspect output: its path, what becomes of it, and a short
// text that names the compose key or gives the reason. A "*" in a path stands for one member's
// key. Rows may overlap, as "State.*" and "State.Running" do, and settingFateOf then takes the
// longer path, so their order does not decide between them. A row may end in a function that looks
// at the container and the engine and returns the note to show, or an empty string where nothing
// was lost.
constexpr SettingFate kFates[] = {
    // The container itself
    {"AppArmorProfile", Fate::leftOut, "the engine's profile, or security_opt's apparmor="},
    {"Args", Fate::notASetting, "the process's arguments, from Config.Entrypoint and Config.Cmd"},
    {"Created", Fate::notASetting, "a time"},
    {"Driver", Fate::notASetting, "the engine's storage driver"},
    {"ExecIDs", Fate::notASetting, "the IDs of running docker exec sessions"},
    {"GraphDriver", Fate::notASetting, "the storage driver's paths"},
    {"HostnamePath", Fate::notASetting, "a path in the engine's data root"},
    {"HostsPath", Fate::notASetting, "a path in the engine's data root"},
    {"Id", Fate::notASetting, "an ID the engine makes"},
    {"Image", Fate::notASetting, "the image's ID; the file names Config.Image"},
    {"ImageManifestDescriptor", Fate::notASetting, "the image's manifest, as the engine found it"},
    {"LogPath", Fate::notASetting, "a path in the engine's data root"},
    {"MountLabel", Fate::leftOut, "the engine's SELinux label, or security_opt's label="},
    {"Name", Fate::written, "container_name, left out where it is compose's own"},
    {"Path", Fate::notASetting, "the process's program, from Config.Entrypoint and Config.Cmd"},
    {"Platform", Fate::leftOut, "the image's platform"},
    {"ProcessLabel", Fate::leftOut, "the engine's SELinux label, or security_opt's label="},
    {"ResolvConfPath", Fate::notASetting, "a path in the engine's data root"},
    {"RestartCount", Fate::notASetting, "a counter"},
    {"SizeRootFs", Fate::notASetting, "a size, with docker inspect --size"},
    {"SizeRw", Fate::notASetting, "a size, with docker inspect --size"},
    {"State.*", Fate::notASetting, "the process's state: PID, times, exit code, health"},
    {"State.Running", Fate::noted, "a container that is not running (its own note)"},
    // podman's own members
    {"BoundingCaps", Fate::leftOut, "podman's: what cap_add and cap_drop give"},
    {"ConmonPidFile", Fate::notASetting, "podman's: a path of its own"},
    {"Dependencies", Fate::leftOut, "podman's: the containers that the namespace modes name"},
    {"EffectiveCaps", Fate::leftOut, "podman's: what cap_add and cap_drop give"},
    {"ImageDigest", Fate::notASetting, "podman's: the image's digest"},
    {"ImageName", Fate::notASetting, "podman's: the image's name, as Config.Image"},
    {"IsInfra", Fate::notASetting, "podman's: whether it is a pod's infra container"},
    {"IsService", Fate::notASetting, "podman's: whether it is a service container"},
    {"Namespace", Fate::notASetting, "podman's: its libpod namespace"},
    {"OCIConfigPath", Fate::notASetting, "podman's: a path of its own"},
    {"OCIRuntime", Fate::leftOut, "podman's: its runtime, as HostConfig.Runtime"},
    {"PidFile", Fate::notASetting, "podman's: a path of its own"},
    {"Pod", Fate::notASetting, "podman's: the pod's ID"},
    {"Rootfs", Fate::leftOut, "podman's --rootfs: a container without an image has none to name"},
    {"StaticDir", Fate::notASetting, "podman's: a path of its own"},

    // Config
    {"Config.Annotations", Fate::leftOut, "podman's annotations, its own bookkeeping"},
    {"Config.ArgsEscaped", Fate::leftOut, "Windows images' form of the command"},
    {"Config.AttachStderr", Fate::leftOut, "how the client attached; compose attaches its own way"},
    {"Config.AttachStdin", Fate::leftOut, "how the client attached; compose attaches its own way"},
    {"Config.AttachStdout", Fate::leftOut, "how the client attached; compose attaches its own way"},
    {"Config.Cmd", Fate::written, "command"},
    {"Config.CreateCommand", Fate::notASetting, "podman's: the command line that made it"},
    {"Config.Domainname", Fate::written, "domainname"},
    {"Config.Entrypoint", Fate::written, "entrypoint"},
    {"Config.Env", Fate::written, "environment"},
    {"Config.ExposedPorts", Fate::written, "expose, or ports under -P"},
    {"Config.Healthcheck.Interval", Fate::written, "healthcheck's interval"},
    {"Config.Healthcheck.Retries", Fate::written, "healthcheck's retries"},
    {"Config.Healthcheck.StartPeriod", Fate::written, "healthcheck's start_period"},
    {"Config.Healthcheck.Test", Fate::written, "healthcheck's test, or disable"},
    {"Config.Healthcheck.Timeout", Fate::written, "healthcheck's timeout"},
    {"Config.HealthcheckOnFailureAction", Fate::leftOut, "podman's; none unless asked"},
    {"Config.Hostname", Fate::written, "hostname, left out where the engine made it"},
    {"Config.Image", Fate::written, "image"},
    {"Config.Labels", Fate::written, "labels"},
    {"Config.MacAddress", Fate::written, "mac_address"},
    {"Config.OnBuild", Fate::leftOut, "an image's build triggers, never a container's"},
    {"Config.OpenStdin", Fate::written, "stdin_open"},
    {"Config.Passwd", Fate::leftOut, "podman's /etc/passwd entry of the user, its default"},
    {"Config.Shell", Fate::leftOut, "an image's build shell"},
    {"Config.StdinOnce", Fate::leftOut, "how the client attached; compose attaches its own way"},
    {"Config.StopSignal", Fate::written, "stop_signal"},
    {"Config.StopTimeout", Fate::written, "stop_grace_period"},
    {"Config.Timeout", Fate::leftOut, "podman's --timeout, none unless asked"},
    {"Config.Tty", Fate::written, "tty"},
    {"Config.Umask", Fate::leftOut, "podman's umask, its default"},
    {"Config.User", Fate::written, "user"},
    {"Config.Volumes", Fate::written, "volumes"},
    {"Config.WorkingDir", Fate::written, "working_dir"},
    {"Config.sdNotifyMode", Fate::leftOut, "podman's systemd notify mode, its default"},

    // HostConfig
    {"HostConfig.Annotations", Fate::noted, "--annotation",
     [](C c, E) -> std::string {
       // The note names the flag alone and not the annotations' keys or values, so one sentence
       // covers however many there are.
       if (c.Annotations.empty()) return {};
       return "--annotation did not come back, as " + std::string(kNoKeyIn1_29) +
              " (a newer compose takes annotations)";
     }},
    {"HostConfig.AutoRemove", Fate::noted, "--rm",
     [](C c, E) -> std::string {
       // A plain flag has no value to quote, so the sentence is written out here and tells instead
       // what changes for the recreated containers.
       return c.AutoRemove ? "--rm did not come back, as compose has no key for it: the "
                             "recreated containers stay when they stop"
                           : "";
     }},
    {"HostConfig.Binds", Fate::written, "volumes"},
    {"HostConfig.BlkioDeviceReadBps", Fate::written, "blkio_config"},
    {"HostConfig.BlkioDeviceReadIOps", Fate::written, "blkio_config"},
    {"HostConfig.BlkioDeviceWriteBps", Fate::written, "blkio_config"},
    {"HostConfig.BlkioDeviceWriteIOps", Fate::written, "blkio_config"},
    {"HostConfig.BlkioWeight", Fate::written, "blkio_config"},
    {"HostConfig.BlkioWeightDevice", Fate::written, "blkio_config"},
    {"HostConfig.CapAdd", Fate::written, "cap_add"},
    {"HostConfig.CapDrop", Fate::written, "cap_drop"},
    {"HostConfig.Cgroup", Fate::noted, "the engine API's Cgroup",
     [](C c, E) { return unlessEmpty(c.Cgroup, "the cgroup", "compose has no key for it"); }},
    {"HostConfig.CgroupConf", Fate::leftOut, "podman's --cgroup-conf, none unless asked"},
    {"HostConfig.CgroupManager", Fate::leftOut, "podman's cgroup manager, the host's"},
    {"HostConfig.CgroupMode", Fate::leftOut, "podman's cgroup namespace mode, its default"},
    {"HostConfig.CgroupParent", Fate::written, "cgroup_parent"},
    {"HostConfig.Cgroups", Fate::leftOut, "podman's --cgroups, its default"},
    {"HostConfig.CgroupnsMode", Fate::noted, "--cgroupns",
     [](C c, E e) -> std::string {
       // Compared with the mode that the engine would choose unasked, because the engine may
       // report a mode that nobody requested. On cgroup v2, "private" is silent, while "host"
       // gives a note that ends in "(a newer compose takes cgroup: host)".
       const std::string_view engine = defaultCgroupns(e);
       // Silent in three cases: the container reports no mode, the engine's default is unknown, or
       // the two agree. Without the middle test, an engine that does not tell its cgroup version
       // would have each reported mode noted as lost.
       if (c.CgroupnsMode.empty() || engine.empty() || c.CgroupnsMode == engine) return {};
       return "--cgroupns " + c.CgroupnsMode + " did not come back, as " +
              std::string(kNoKeyIn1_29) + " (a newer compose takes cgroup: " + c.CgroupnsMode + ")";
     }},
    {"HostConfig.ConsoleSize", Fate::notASetting, "the terminal's size when it started"},
    {"HostConfig.ContainerIDFile", Fate::notASetting, "the file that docker run wrote its ID to"},
    {"HostConfig.CpuCount", Fate::written, "cpu_count"},
    {"HostConfig.CpuPercent", Fate::written, "cpu_percent"},
    {"HostConfig.CpuPeriod", Fate::written, "cpu_period"},
    {"HostConfig.CpuQuota", Fate::written, "cpu_quota"},
    {"HostConfig.CpuRealtimePeriod", Fate::written, "cpu_rt_period"},
    {"HostConfig.CpuRealtimeRuntime", Fate::written, "cpu_rt_runtime"},
    {"HostConfig.CpuShares", Fate::written, "cpu_shares"},
    {"HostConfig.CpusetCpus", Fate::written, "cpuset"},
    {"HostConfig.CpusetMems", Fate::noted, "--cpuset-mems",
     [](C c, E) { return unlessEmpty(c.CpusetMems, "--cpuset-mems", kNoKeyIn1_29); }},
    {"HostConfig.DeviceCgroupRules", Fate::written, "device_cgroup_rules"},
    {"HostConfig.DeviceRequests", Fate::written, "deploy.resources.reservations.devices"},
    {"HostConfig.Devices", Fate::written, "devices"},
    {"HostConfig.DiskQuota", Fate::leftOut, "podman's, none unless asked"},
    {"HostConfig.Dns", Fate::written, "dns"},
    {"HostConfig.DnsOptions", Fate::written, "dns_opt"},
    {"HostConfig.DnsSearch", Fate::written, "dns_search"},
    {"HostConfig.ExtraHosts", Fate::written, "extra_hosts"},
    {"HostConfig.GroupAdd", Fate::written, "group_add"},
    {"HostConfig.IOMaximumBandwidth", Fate::noted, "--io-maxbandwidth",
     [](C c, E) { return unlessZero(c.IOMaximumBandwidth, "--io-maxbandwidth"); }},
    {"HostConfig.IOMaximumIOps", Fate::noted, "--io-maxiops",
     [](C c, E) { return unlessZero(c.IOMaximumIOps, "--io-maxiops"); }},
    {"HostConfig.Init", Fate::written, "init"},
    {"HostConfig.IpcMode", Fate::written, "ipc"},
    {"HostConfig.Isolation", Fate::written, "isolation"},
    {"HostConfig.KernelMemory", Fate::noted, "--kernel-memory",
     [](C c, E) { return unlessZero(c.KernelMemory, "--kernel-memory"); }},
    {"HostConfig.KernelMemoryTCP", Fate::noted, "the engine API's KernelMemoryTCP",
     [](C c, E) { return unlessZero(c.KernelMemoryTCP, "the TCP kernel memory limit"); }},
    {"HostConfig.Links", Fate::written, "links, external_links"},
    {"HostConfig.LogConfig.Config", Fate::written, "logging's options"},
    {"HostConfig.LogConfig.Path", Fate::notASetting, "podman's: the log file's path"},
    {"HostConfig.LogConfig.Size", Fate::leftOut, "podman's form of --log-opt max-size"},
    {"HostConfig.LogConfig.Tag", Fate::leftOut, "podman's form of --log-opt tag"},
    {"HostConfig.LogConfig.Type", Fate::written, "logging's driver"},
    {"HostConfig.MaskedPaths", Fate::leftOut, "the engine's, from privileged and security_opt"},
    {"HostConfig.Memory", Fate::written, "mem_limit"},
    {"HostConfig.MemoryReservation", Fate::written, "mem_reservation"},
    {"HostConfig.MemorySwap", Fate::written, "memswap_limit"},
    {"HostConfig.MemorySwappiness", Fate::written, "mem_swappiness"},
    {"HostConfig.Mounts", Fate::written, "volumes, tmpfs, secrets"},
    {"HostConfig.NanoCpus", Fate::written, "cpus"},
    {"HostConfig.NetworkMode", Fate::written, "network_mode, networks"},
    {"HostConfig.OomKillDisable", Fate::written, "oom_kill_disable"},
    {"HostConfig.OomScoreAdj", Fate::written, "oom_score_adj"},
    {"HostConfig.PidMode", Fate::written, "pid"},
    {"HostConfig.PidsLimit", Fate::written, "pids_limit"},
    {"HostConfig.PortBindings", Fate::written, "ports"},
    {"HostConfig.Privileged", Fate::written, "privileged"},
    {"HostConfig.PublishAllPorts", Fate::written,
     "ports, one without a host port per exposed port"},
    {"HostConfig.ReadonlyPaths", Fate::leftOut, "the engine's, from privileged and security_opt"},
    {"HostConfig.ReadonlyRootfs", Fate::written, "read_only"},
    {"HostConfig.RestartPolicy.MaximumRetryCount", Fate::written, "restart's on-failure:N"},
    {"HostConfig.RestartPolicy.Name", Fate::written, "restart"},
    {"HostConfig.Runtime", Fate::written, "runtime"},
    {"HostConfig.SecurityOpt", Fate::written, "security_opt"},
    {"HostConfig.ShmSize", Fate::written, "shm_size"},
    {"HostConfig.StorageOpt", Fate::written, "storage_opt"},
    {"HostConfig.Sysctls", Fate::written, "sysctls"},
    {"HostConfig.Tmpfs", Fate::written, "tmpfs"},
    {"HostConfig.UTSMode", Fate::noted, "--uts",
     [](C c, E) -> std::string {
       // podman says "private" for its default, docker nothing.
       if (c.UTSMode == "private") return {};
       // An empty mode still passes through here and comes back as an empty note, since
       // unlessEmpty tests the value first. For "host" the reason ends in "(a newer compose takes
       // uts: host)".
       return unlessEmpty(
           c.UTSMode, "--uts",
           std::string(kNoKeyIn1_29) + " (a newer compose takes uts: " + c.UTSMode + ")");
     }},
    {"HostConfig.Ulimits", Fate::written, "ulimits"},
    {"HostConfig.UsernsMode", Fate::written, "userns_mode"},
    {"HostConfig.VolumeDriver", Fate::noted, "--volume-driver",
     [](C c, E) -> std::string {
       // "local" is the driver that a volume gets unasked.
       if (c.VolumeDriver == "local") return {};
       // Handles both the unset driver, for which the result is empty, and a named one, which is
       // quoted in the note.
       return unlessEmpty(c.VolumeDriver, "--volume-driver", kNoKeyIn1_29);
     }},
    {"HostConfig.VolumesFrom", Fate::written, "volumes_from"},

    // What the engine mounted, for Binds, HostConfig.Mounts, Tmpfs, Config.Volumes and VolumesFrom
    {"Mounts", Fate::notASetting, "the mounts as made, of the settings that asked for them"},

    // NetworkSettings: the engine's account of the addresses it gave, but for the endpoints
    {"NetworkSettings.*", Fate::notASetting, "the addresses and ports the engine gave"},
    {"NetworkSettings.Networks", Fate::noted, "the default bridge beside a user network",
     [](C c, E) -> std::string {
       // The loss arises only where the default bridge is the container's main network, which the
       // mode gives as "bridge" or "default". Under another mode the row has nothing to say,
       // whatever the endpoints are.
       if (c.NetworkMode != "bridge" && c.NetworkMode != "default") return {};
       // Views into the endpoints' names, which belong to the container and outlive this call; the
       // text returned below is built as a string of its own.
       std::vector<std::string_view> others;
       // The mode alone does not settle it: the bridge must also be among the endpoints, as a
       // container can be disconnected from it after it was made.
       bool bridge = false;
       for (const Endpoint& endpoint : c.Networks) {
         if (endpoint.Name == "bridge") bridge = true;
         if (!isBuiltinNetwork(endpoint.Name)) others.push_back(endpoint.Name);
       }
       // Both sides are needed for a note. On the bridge alone nothing is lost, and without a
       // bridge endpoint the sentence below would not be true.
       if (!bridge || others.empty()) return {};
       // Sorted so that the note reads the same whatever order the endpoints come in.
       std::sort(others.begin(), others.end());
       std::string names;
       for (const std::string_view name : others)
         names += (names.empty() ? "" : ", ") + std::string(name);
       // The plural follows the count: one other network gives "on network app", two give "on
       // networks app, web". The second conditional above the names supplies the space as well, so
       // the literal before it must end in "network" without one.
       return std::string("on the default bridge and on network") +
              (others.size() == 1 ? " " : "s ") + names +
              ", it comes back on the bridge alone: compose cannot give a service both";
     }},
    {"NetworkSettings.Networks.*.Aliases", Fate::written, "networks' aliases"},
    {"NetworkSettings.Networks.*.DNSNames", Fate::notASetting, "the names the engine answers for"},
    {"NetworkSettings.Networks.*.DriverOpts", Fate::noted, "--network driver-opt",
     [](C c, E) -> std::string {
       // Goes through the endpoints in the order held and returns at the first that has driver
       // options, so the note names a single network. It tells neither the options' names nor
       // their values.
       for (const Endpoint& endpoint : c.Networks) {
         if (!endpoint.DriverOpts.empty()) {
           return "the driver options on network " + endpoint.Name + " did not come back, as " +
                  std::string(kNoKeyIn1_29) +
                  " (a newer compose takes driver_opts under its networks)";
         }
       }
       // Reached when no endpoint has options, or when there are no endpoints at all.
       return {};
     }},
    {"NetworkSettings.Networks.*.EndpointID", Fate::notASetting, "an ID the engine makes"},
    {"NetworkSettings.Networks.*.Gateway", Fate::notASetting, "the network's, as it was given"},
    {"NetworkSettings.Networks.*.GlobalIPv6Address", Fate::notASetting, "an address it gave"},
    {"NetworkSettings.Networks.*.GlobalIPv6PrefixLen", Fate::notASetting, "the network's"},
    {"NetworkSettings.Networks.*.GwPriority", Fate::noted, "--network gw-priority",
     [](C c, E) -> std::string {
       // Like the driver options' note, it stops at the first endpoint concerned, and it quotes
       // that endpoint's priority.
       for (const Endpoint& endpoint : c.Networks) {
         // Zero counts as unset, so a negative priority is reported as well as a positive one.
         if (endpoint.GwPriority != 0) {
           return "the gateway priority " + std::to_string(endpoint.GwPriority) + " on network " +
                  endpoint.Name + " did not come back, as " + std::string(kNoKeyIn1_29) +
                  " (a newer compose takes gw_priority under its networks)";
         }
       }
       return {};
     }},
    {"NetworkSettings.Networks.*.IPAMConfig.IPv4Address", Fate::written, "ipv4_address"},
    {"NetworkSettings.Networks.*.IPAMConfig.IPv6Address", Fate::written, "ipv6_address"},
    {"NetworkSettings.Networks.*.IPAMConfig.LinkLocalIPs", Fate::written, "link_local_ips"},
    {"NetworkSettings.Networks.*.IPAddress", Fate::notASetting, "an address it gave"},
    {"NetworkSettings.Networks.*.IPPrefixLen", Fate::notASetting, "the network's"},
    {"NetworkSettings.Networks.*.IPv6Gateway", Fate::notASetting, "the network's"},
    {"NetworkSettings.Networks.*.Links", Fate::written, "links, external_links"},
    {"NetworkSettings.Networks.*.MacAddress", Fate::leftOut,
     "the address the engine gave; one asked for is Config.MacAddress"},
    {"NetworkSettings.Networks.*.NetworkID", Fate::notASetting,
     "the network's ID; the file names it"},
};

// Whether `row` matches the start of `path` up to a member's end; with `whole`, all of it.
bool matches(std::string_view row, std::string_view path, bool whole) {
  // Position in `path`, moved separately from the row's, since a "*" is one character in the row
  // and may cover many in the path. It never passes the path's end: each advance is made after a
  // bounds check.
  std::size_t p = 0;
  for (std::size_t r = 0; r < row.size(); ++r) {
    if (row[r] == '*') {
      // One member's key, up to the next "." or "[".
      while (p < path.size() && path[p] != '.' && path[p] != '[')
        ++p;
      // The "*" is used up without touching the separator, which the row's next character has to
      // match. For "NetworkSettings.Networks.*.Links" against
      // "NetworkSettings.Networks.web.Links", p stops at the "." after "web".
      continue;
    }
    // A path that ends before its row does is no match: the row "Config.Cmd" does not match the
    // path "Config". The bounds test has to come first, as it guards the access to path[p].
    if (p >= path.size() || row[r] != path[p]) return false;
    ++p;
  }
  // The row is used up here. The path may end too, or, without `whole`, go on with a "." or "[",
  // which starts a deeper member or an element. So "Config.Cmd" matches "Config.Cmd[0]", while
  // "Image" does not match "ImageName", where an "N" follows. After the first test p is below the
  // path's size, so path[p] can be read.
  return p == path.size() || (!whole && (path[p] == '.' || path[p] == '['));
}

}  // namespace

// The span refers to the constant table, which lasts as long as the program, so callers may keep
// it and the rows it gives.
std::span<const SettingFate> settingFates() {
  return kFates;
}

// Finds the row that speaks for `path`, either its own or that of a member above it, and returns a
// pointer into the constant table, or null when no row applies. An element such as
// "HostConfig.Binds[0]" is thus answered by the row "HostConfig.Binds". A mere group such as
// "HostConfig.LogConfig" gives null, as its rows all lie deeper; settingFateUnder is the one that
// recognises it.
const SettingFate* settingFateOf(std::string_view path) {
  const SettingFate* best = nullptr;
  for (const SettingFate& row : kFates) {
    // The longest row path wins, being the most specific. "NetworkSettings.Networks.web.Aliases"
    // matches "NetworkSettings.*" (17 characters), "NetworkSettings.Networks" (24) and
    // "NetworkSettings.Networks.*.Aliases" (34), and gets the last. The comparison is strict, so
    // between equal lengths the earlier row stays.
    if (matches(row.path, path, false) && (best == nullptr || row.path.size() > best->path.size()))
      best = &row;
  }
  return best;
}

// Tells whether the table has rows below `path`, that is, whether `path` is a group whose members
// are listed one by one. "Config.Healthcheck" is one, through "Config.Healthcheck.Interval" and
// its siblings. "Config.Cmd" is not: it has a row of its own but none beneath it.
bool settingFateUnder(std::string_view path) {
  for (const SettingFate& row : kFates) {
    // Tries each point where a member's name ends in the row's path, as `path` may be an ancestor
    // at any depth. The row "HostConfig.LogConfig.Type" is cut to "HostConfig" and then to
    // "HostConfig.LogConfig".
    for (std::size_t end = 0; end < row.path.size(); ++end) {
      // The cut part has to match all of `path`, hence the true. With false, the cut "HostConfig"
      // would also match "HostConfig.Other", and a member without rows would pass for a group. A
      // "*" in the cut part still stands for a key, so "NetworkSettings.Networks.web" counts as a
      // group.
      if ((row.path[end] == '.' || row.path[end] == '[') &&
          matches(row.path.substr(0, end), path, true)) {
        return true;
      }
    }
  }
  // Also the answer for an empty path, since each cut made above has at least one character to
  // match.
  return false;
}

}  // namespace recompose
