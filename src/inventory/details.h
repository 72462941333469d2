// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the client's full inspections say of a stack's containers, their images, networks and
// volumes: the records that recreate mode writes from. Each field names the JSON it comes from.
// Texts are the client's bytes; a JSON null, or a key the client leaves out, reads as empty
// (or as the field's default) unless the field is optional, where it reads as no value.
// Records compare equal field by field.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace recompose {

// A JSON object of texts. Go's encoder writes object keys in byte order, and so does this map.
using TextMap = std::map<std::string, std::string, std::less<>>;

// The value of `key` in a map of labels; empty where it is absent, as for an empty label.
inline std::string_view labelOf(const TextMap& labels, std::string_view key) {
  const auto found = labels.find(key);
  return found == labels.end() ? std::string_view() : std::string_view(found->second);
}

// Config.Healthcheck, also an image's.
struct HealthConfig {
  std::vector<std::string> Test;  // ["NONE"], ["CMD", ...], ["CMD-SHELL", "..."]; empty: inherit
  std::int64_t Interval = 0;      // nanoseconds; 0: the default
  std::int64_t Timeout = 0;
  std::int64_t StartPeriod = 0;
  std::int64_t Retries = 0;

  bool operator==(const HealthConfig&) const = default;
};

// The parts of an image's Config that a container takes as its defaults.
struct ImageDetails {
  std::string Id;  // "sha256:..."
  std::vector<std::string> Env;
  std::optional<std::vector<std::string>> Cmd;  // null: none
  std::optional<std::vector<std::string>> Entrypoint;
  std::string WorkingDir;
  std::string User;
  TextMap Labels;
  std::vector<std::string> ExposedPorts;  // the keys of the object, "80/tcp"
  std::vector<std::string> Volumes;       // the keys of the object, "/data"
  std::optional<HealthConfig> Healthcheck;
  std::string StopSignal;

  bool operator==(const ImageDetails&) const = default;
};

// HostConfig.PortBindings["80/tcp"][i].
struct PortBinding {
  std::string HostIp;
  std::string HostPort;  // "8080", "8000-8005", or empty for an engine-chosen port

  bool operator==(const PortBinding&) const = default;
};

// One entry of Mounts: what is mounted, as the engine set it up.
struct MountPoint {
  std::string Type;  // "volume", "bind", "tmpfs", "npipe"
  std::string Name;  // volumes only
  std::string Source;
  std::string Destination;
  std::string Driver;  // volumes only
  std::string Mode;    // "z", "ro", "" ...
  bool RW = true;
  std::string Propagation;  // "rprivate", "" ...

  bool operator==(const MountPoint&) const = default;
};

// One entry of HostConfig.Mounts: a mount as it was asked for (--mount, compose's long form).
struct MountRequest {
  std::string Type;
  std::string Source;
  std::string Target;
  bool ReadOnly = false;
  std::string Consistency;
  std::string BindPropagation;      // BindOptions.Propagation
  bool BindCreateHostPath = false;  // BindOptions.CreateMountpoint (newer engines)
  bool VolumeNoCopy = false;        // VolumeOptions.NoCopy
  TextMap VolumeLabels;             // VolumeOptions.Labels
  std::string VolumeDriver;         // VolumeOptions.DriverConfig.Name
  TextMap VolumeDriverOptions;      // VolumeOptions.DriverConfig.Options
  std::int64_t TmpfsSize = 0;       // TmpfsOptions.SizeBytes
  std::int64_t TmpfsMode = 0;       // TmpfsOptions.Mode, 0 when absent

  bool operator==(const MountRequest&) const = default;
};

// NetworkSettings.Networks[name].
struct Endpoint {
  std::string Name;  // the key
  std::string NetworkID;
  std::vector<std::string> Aliases;
  std::vector<std::string> Links;
  std::string IPv4Address;                // IPAMConfig.IPv4Address: a requested static address
  std::string IPv6Address;                // IPAMConfig.IPv6Address
  std::vector<std::string> LinkLocalIPs;  // IPAMConfig.LinkLocalIPs
  std::string MacAddress;
  TextMap DriverOpts;
  std::int64_t GwPriority = 0;  // newer engines: which network gives the default route

  bool operator==(const Endpoint&) const = default;
};

// HostConfig.Devices[i].
struct DeviceMapping {
  std::string PathOnHost;
  std::string PathInContainer;
  std::string CgroupPermissions;

  bool operator==(const DeviceMapping&) const = default;
};

// HostConfig.Ulimits[i].
struct Ulimit {
  std::string Name;
  std::int64_t Soft = 0;
  std::int64_t Hard = 0;

  bool operator==(const Ulimit&) const = default;
};

// HostConfig.BlkioWeightDevice[i] and the four throttle lists.
struct WeightDevice {
  std::string Path;
  std::int64_t Weight = 0;

  bool operator==(const WeightDevice&) const = default;
};
struct ThrottleDevice {
  std::string Path;
  std::int64_t Rate = 0;

  bool operator==(const ThrottleDevice&) const = default;
};

// HostConfig.DeviceRequests[i]: devices asked of a driver, such as GPUs (--gpus).
struct DeviceRequest {
  std::string Driver;
  std::int64_t Count = 0;  // -1: all
  std::vector<std::string> DeviceIDs;
  std::vector<std::vector<std::string>> Capabilities;  // any one of these sets: [["gpu"]]
  TextMap Options;

  bool operator==(const DeviceRequest&) const = default;
};

// One container of `docker inspect`, whole enough to recreate it.
struct ContainerDetails {
  std::string Id;
  std::string Name;   // without the leading "/"
  std::string Image;  // the image's ID, "sha256:..."

  // Config
  std::string Hostname;
  std::string Domainname;
  std::string User;
  bool Tty = false;
  bool OpenStdin = false;
  std::vector<std::string> ExposedPorts;  // keys, "80/tcp"
  std::vector<std::string> Env;
  std::optional<std::vector<std::string>> Cmd;
  std::optional<std::vector<std::string>> Entrypoint;
  std::optional<HealthConfig> Healthcheck;
  std::string ConfigImage;           // Config.Image: the reference it was created from
  std::vector<std::string> Volumes;  // keys of Config.Volumes
  std::string WorkingDir;
  std::string MacAddress;  // Config.MacAddress (older engines keep it here)
  TextMap Labels;
  std::string StopSignal;
  std::optional<std::int64_t> StopTimeout;  // seconds

  // HostConfig
  std::vector<std::string> Binds;
  std::string LogType;  // LogConfig.Type
  TextMap LogConfig;    // LogConfig.Config
  std::string NetworkMode;
  std::vector<std::pair<std::string, std::vector<PortBinding>>> PortBindings;  // keys in order
  std::string RestartPolicy;        // RestartPolicy.Name: "", "no", "always", "unless-stopped", ...
  std::int64_t RestartRetries = 0;  // RestartPolicy.MaximumRetryCount
  std::vector<std::string> VolumesFrom;
  std::vector<std::string> CapAdd;
  std::vector<std::string> CapDrop;
  std::string CgroupnsMode;
  std::vector<std::string> Dns;
  std::vector<std::string> DnsOptions;
  std::vector<std::string> DnsSearch;
  std::vector<std::string> ExtraHosts;
  std::vector<std::string> GroupAdd;
  std::string IpcMode;
  std::string Cgroup;
  std::vector<std::string> Links;  // "/other:/this/alias"
  std::int64_t OomScoreAdj = 0;
  std::string PidMode;
  bool Privileged = false;
  bool PublishAllPorts = false;
  bool ReadonlyRootfs = false;
  std::vector<std::string> SecurityOpt;
  TextMap Tmpfs;  // path to options
  std::string UTSMode;
  std::string UsernsMode;
  std::int64_t ShmSize = 0;
  std::string Runtime;
  std::string Isolation;
  std::int64_t CpuShares = 0;
  std::int64_t Memory = 0;
  std::int64_t NanoCpus = 0;
  std::string CgroupParent;
  std::int64_t BlkioWeight = 0;
  std::vector<WeightDevice> BlkioWeightDevice;
  std::vector<ThrottleDevice> BlkioDeviceReadBps;
  std::vector<ThrottleDevice> BlkioDeviceWriteBps;
  std::vector<ThrottleDevice> BlkioDeviceReadIOps;
  std::vector<ThrottleDevice> BlkioDeviceWriteIOps;
  std::int64_t CpuPeriod = 0;
  std::int64_t CpuQuota = 0;
  std::int64_t CpuRealtimePeriod = 0;
  std::int64_t CpuRealtimeRuntime = 0;
  std::string CpusetCpus;
  std::string CpusetMems;
  std::int64_t CpuCount = 0;
  std::int64_t CpuPercent = 0;
  std::vector<DeviceMapping> Devices;
  std::vector<std::string> DeviceCgroupRules;
  std::int64_t MemoryReservation = 0;
  std::int64_t MemorySwap = 0;
  std::optional<std::int64_t> MemorySwappiness;  // null: the default
  std::optional<bool> OomKillDisable;
  std::optional<std::int64_t> PidsLimit;  // null or 0: no limit
  std::vector<Ulimit> Ulimits;
  std::optional<bool> Init;
  TextMap Sysctls;
  std::vector<MountRequest> Mounts;  // HostConfig.Mounts
  TextMap StorageOpt;

  // Mounts, and NetworkSettings.Networks in the client's order
  std::vector<MountPoint> MountPoints;
  std::vector<Endpoint> Networks;

  // State.Running: a stopped container comes back started, which the notes say
  std::optional<bool> Running;

  // HostConfig: VolumeDriver has no key in docker-compose 1.29.2's schema; DeviceRequests are
  // deploy.resources.reservations.devices
  std::string VolumeDriver;
  std::vector<DeviceRequest> DeviceRequests;

  // HostConfig settings that no key of docker-compose 1.29.2 takes, read so that the export can
  // say they are lost: --rm, the kernel memory limits (deprecated), the IO limits of Windows
  // containers, and annotations
  bool AutoRemove = false;
  std::int64_t KernelMemory = 0;
  std::int64_t KernelMemoryTCP = 0;
  std::int64_t IOMaximumBandwidth = 0;
  std::int64_t IOMaximumIOps = 0;
  TextMap Annotations;  // newer engines: --annotation

  bool operator==(const ContainerDetails&) const = default;
};

// One IPAM.Config entry of a network.
struct IpamPool {
  std::string Subnet;
  std::string IPRange;
  std::string Gateway;
  TextMap AuxiliaryAddresses;  // AuxiliaryAddresses, also spelt AuxAddress by some clients

  bool operator==(const IpamPool&) const = default;
};

// One network of `docker network inspect`.
struct NetworkDetails {
  std::string Id;
  std::string Name;
  std::string Driver;
  std::string Scope;
  bool EnableIPv6 = false;
  std::string IpamDriver;  // IPAM.Driver
  TextMap IpamOptions;     // IPAM.Options
  std::vector<IpamPool> IpamConfig;
  bool Internal = false;
  bool Attachable = false;
  bool Ingress = false;
  TextMap Options;
  TextMap Labels;

  bool operator==(const NetworkDetails&) const = default;
};

// One volume of `docker volume inspect`.
struct VolumeDetails {
  std::string Name;
  std::string Driver;
  std::string Scope;
  TextMap Labels;
  TextMap Options;

  bool operator==(const VolumeDetails&) const = default;
};

// Whether `text` is lower-case hexadecimal digits, as the engine writes an ID, and not empty.
inline bool isLowerHex(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Whether a volume's name is one the engine made up: 64 lower-case hexadecimal digits. Such a
// volume is anonymous, and nothing outside its one container names it.
inline bool isAnonymousVolumeName(std::string_view name) {
  return name.size() == 64 && isLowerHex(name);
}

// An entry of HostConfig.VolumesFrom, "CONTAINER[:ro|:rw]": the container's reference and the
// mode, empty where none is written.
struct VolumesFromEntry {
  std::string_view container;
  std::string_view mode;
};
inline VolumesFromEntry splitVolumesFrom(std::string_view entry) {
  const std::size_t colon = entry.rfind(':');
  if (colon != std::string_view::npos &&
      (entry.substr(colon + 1) == "ro" || entry.substr(colon + 1) == "rw")) {
    return {entry.substr(0, colon), entry.substr(colon + 1)};
  }
  return {entry, {}};
}

// One of the engine's default address pools (`docker info`'s DefaultAddressPools): a network
// that names no subnet gets the next free block of Size bits split off Base.
struct AddressPool {
  std::string Base;  // "172.30.0.0/16", "fd00:1::/48"
  std::int64_t Size = 0;

  bool operator==(const AddressPool&) const = default;
};

// What recreate mode reads of the engine itself, asked once per run.
struct EngineInfo {
  bool SwarmManager = false;                     // Swarm.ControlAvailable
  std::string DefaultLogDriver;                  // LoggingDriver; empty: unknown
  std::vector<AddressPool> DefaultAddressPools;  // none: unknown, or the stock pools
  std::string CgroupVersion;                     // "1", "2"; empty: unknown
  // podman, which has log drivers of its own (Plugins.Log names "k8s-file"), or answers only its
  // own form of the question (PodmanClient: `docker` runs podman itself)
  bool Podman = false;
  bool PodmanClient = false;

  bool operator==(const EngineInfo&) const = default;
};

// Everything recreate mode knows of one stack.
struct ProjectDetails {
  std::vector<ContainerDetails> Containers;  // in the order of the listing
  std::vector<ImageDetails> Images;          // each distinct image once
  std::vector<NetworkDetails> Networks;      // the user networks the containers use
  std::vector<VolumeDetails> Volumes;        // the named volumes they use
  EngineInfo Engine;                         // the engine's own defaults

  bool operator==(const ProjectDetails&) const = default;
};

}  // namespace recompose
