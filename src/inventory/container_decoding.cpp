// SPDX-License-Identifier: Apache-2.0
// `docker inspect`'s containers, whole enough to recreate them.

#include <string>
#include <utility>
#include <vector>

#include "inventory/details_decoding.h"
#include "inventory/details_fields.h"

namespace recompose {

namespace {

using json::Fields;

void decodeConfig(const Fields& config, ContainerDetails& c) {
  config.text("Hostname", c.Hostname);
  config.text("Domainname", c.Domainname);
  config.text("User", c.User);
  config.boolean("Tty", c.Tty);
  config.boolean("OpenStdin", c.OpenStdin);
  config.keys("ExposedPorts", c.ExposedPorts);
  config.texts("Env", c.Env);
  readWords(config, "Cmd", c.Cmd);
  readWords(config, "Entrypoint", c.Entrypoint);
  readHealthcheck(config, "Healthcheck", c.Healthcheck);
  config.text("Image", c.ConfigImage);
  config.keys("Volumes", c.Volumes);
  config.text("WorkingDir", c.WorkingDir);
  config.text("MacAddress", c.MacAddress);
  config.textMap("Labels", c.Labels);
  readSignal(config, "StopSignal", c.StopSignal);
  config.integer("StopTimeout", c.StopTimeout);
}

void decodeWeightDevices(const Fields& host, std::string_view key, std::vector<WeightDevice>& out) {
  host.objects(key, [&](const Fields& item) {
    WeightDevice& device = out.emplace_back();
    item.text("Path", device.Path);
    item.integer("Weight", device.Weight);
  });
}

void decodeThrottleDevices(const Fields& host, std::string_view key,
                           std::vector<ThrottleDevice>& out) {
  host.objects(key, [&](const Fields& item) {
    ThrottleDevice& device = out.emplace_back();
    item.text("Path", device.Path);
    item.integer("Rate", device.Rate);
  });
}

void decodeHostConfig(const Fields& host, ContainerDetails& c) {
  host.texts("Binds", c.Binds);
  const Fields log = host.object("LogConfig");
  log.text("Type", c.LogType);
  log.textMap("Config", c.LogConfig);
  host.text("NetworkMode", c.NetworkMode);
  const Fields ports = host.object("PortBindings");
  ports.eachKey([&](std::string_view port) {
    std::vector<PortBinding> bindings;
    ports.objects(port, [&](const Fields& item) {
      PortBinding& binding = bindings.emplace_back();
      item.text("HostIp", binding.HostIp);
      item.text("HostPort", binding.HostPort);
    });
    c.PortBindings.emplace_back(std::string(port), std::move(bindings));
  });
  const Fields restart = host.object("RestartPolicy");
  restart.text("Name", c.RestartPolicy);
  restart.integer("MaximumRetryCount", c.RestartRetries);
  host.texts("VolumesFrom", c.VolumesFrom);
  host.texts("CapAdd", c.CapAdd);
  host.texts("CapDrop", c.CapDrop);
  host.text("CgroupnsMode", c.CgroupnsMode);
  host.texts("Dns", c.Dns);
  host.texts("DnsOptions", c.DnsOptions);
  host.texts("DnsSearch", c.DnsSearch);
  host.texts("ExtraHosts", c.ExtraHosts);
  host.texts("GroupAdd", c.GroupAdd);
  host.text("IpcMode", c.IpcMode);
  host.text("Cgroup", c.Cgroup);
  host.texts("Links", c.Links);
  host.integer("OomScoreAdj", c.OomScoreAdj);
  host.text("PidMode", c.PidMode);
  host.boolean("Privileged", c.Privileged);
  host.boolean("PublishAllPorts", c.PublishAllPorts);
  host.boolean("ReadonlyRootfs", c.ReadonlyRootfs);
  host.texts("SecurityOpt", c.SecurityOpt);
  host.textMap("Tmpfs", c.Tmpfs);
  host.text("UTSMode", c.UTSMode);
  host.text("UsernsMode", c.UsernsMode);
  host.integer("ShmSize", c.ShmSize);
  host.text("Runtime", c.Runtime);
  host.text("Isolation", c.Isolation);
  host.integer("CpuShares", c.CpuShares);
  host.integer("Memory", c.Memory);
  host.integer("NanoCpus", c.NanoCpus);
  host.text("CgroupParent", c.CgroupParent);
  host.integer("BlkioWeight", c.BlkioWeight);
  decodeWeightDevices(host, "BlkioWeightDevice", c.BlkioWeightDevice);
  decodeThrottleDevices(host, "BlkioDeviceReadBps", c.BlkioDeviceReadBps);
  decodeThrottleDevices(host, "BlkioDeviceWriteBps", c.BlkioDeviceWriteBps);
  decodeThrottleDevices(host, "BlkioDeviceReadIOps", c.BlkioDeviceReadIOps);
  decodeThrottleDevices(host, "BlkioDeviceWriteIOps", c.BlkioDeviceWriteIOps);
  host.integer("CpuPeriod", c.CpuPeriod);
  host.integer("CpuQuota", c.CpuQuota);
  host.integer("CpuRealtimePeriod", c.CpuRealtimePeriod);
  host.integer("CpuRealtimeRuntime", c.CpuRealtimeRuntime);
  host.text("CpusetCpus", c.CpusetCpus);
  host.text("CpusetMems", c.CpusetMems);
  host.integer("CpuCount", c.CpuCount);
  host.integer("CpuPercent", c.CpuPercent);
  host.objects("Devices", [&](const Fields& item) {
    DeviceMapping& device = c.Devices.emplace_back();
    item.text("PathOnHost", device.PathOnHost);
    item.text("PathInContainer", device.PathInContainer);
    item.text("CgroupPermissions", device.CgroupPermissions);
  });
  host.texts("DeviceCgroupRules", c.DeviceCgroupRules);
  host.integer("MemoryReservation", c.MemoryReservation);
  host.integer("MemorySwap", c.MemorySwap);
  host.integer("MemorySwappiness", c.MemorySwappiness);
  host.boolean("OomKillDisable", c.OomKillDisable);
  host.integer("PidsLimit", c.PidsLimit);
  host.objects("Ulimits", [&](const Fields& item) {
    Ulimit& limit = c.Ulimits.emplace_back();
    item.text("Name", limit.Name);
    item.integer("Soft", limit.Soft);
    item.integer("Hard", limit.Hard);
  });
  host.boolean("Init", c.Init);
  host.textMap("Sysctls", c.Sysctls);
  host.objects("Mounts",
               [&](const Fields& item) { decodeMountRequest(item, c.Mounts.emplace_back()); });
  host.textMap("StorageOpt", c.StorageOpt);
  host.text("VolumeDriver", c.VolumeDriver);
  host.objects("DeviceRequests", [&](const Fields& item) {
    DeviceRequest& request = c.DeviceRequests.emplace_back();
    item.text("Driver", request.Driver);
    item.integer("Count", request.Count);
    item.texts("DeviceIDs", request.DeviceIDs);
    item.textLists("Capabilities", request.Capabilities);
    item.textMap("Options", request.Options);
  });
  host.boolean("AutoRemove", c.AutoRemove);
  host.integer("KernelMemory", c.KernelMemory);
  host.integer("KernelMemoryTCP", c.KernelMemoryTCP);
  host.integer("IOMaximumBandwidth", c.IOMaximumBandwidth);
  host.integer("IOMaximumIOps", c.IOMaximumIOps);
  host.textMap("Annotations", c.Annotations);
}

void decodeMountPoint(const Fields& item, MountPoint& mount) {
  item.text("Type", mount.Type);
  item.text("Name", mount.Name);
  item.text("Source", mount.Source);
  item.text("Destination", mount.Destination);
  item.text("Driver", mount.Driver);
  item.text("Mode", mount.Mode);
  item.boolean("RW", mount.RW);
  item.text("Propagation", mount.Propagation);
}

void decodeEndpoint(const Fields& item, Endpoint& endpoint) {
  item.text("NetworkID", endpoint.NetworkID);
  item.texts("Aliases", endpoint.Aliases);
  item.texts("Links", endpoint.Links);
  const Fields ipam = item.object("IPAMConfig");
  ipam.text("IPv4Address", endpoint.IPv4Address);
  ipam.text("IPv6Address", endpoint.IPv6Address);
  ipam.texts("LinkLocalIPs", endpoint.LinkLocalIPs);
  item.text("MacAddress", endpoint.MacAddress);
  item.textMap("DriverOpts", endpoint.DriverOpts);
  item.integer("GwPriority", endpoint.GwPriority);
}

void decodeContainer(const Fields& element, ContainerDetails& c) {
  element.text("Id", c.Id);
  element.text("Name", c.Name);
  if (c.Name.starts_with('/')) c.Name.erase(0, 1);
  element.text("Image", c.Image);
  decodeConfig(element.object("Config"), c);
  decodeHostConfig(element.object("HostConfig"), c);
  element.objects(
      "Mounts", [&](const Fields& item) { decodeMountPoint(item, c.MountPoints.emplace_back()); });
  element.object("State").boolean("Running", c.Running);
  const Fields settings = element.object("NetworkSettings");
  const Fields networks = settings.object("Networks");
  networks.eachKey([&](std::string_view name) {
    Endpoint& endpoint = c.Networks.emplace_back();
    endpoint.Name = name;
    decodeEndpoint(networks.object(name), endpoint);
  });
}

// The members that decodeContainer reads, the only ones built: the rest (State beside Running,
// GraphDriver, the paths of the files the engine keeps, NetworkSettings beside its Networks, ...)
// is some 40% of the text, only checked. A member read but missing here is a fault on every
// container decoded (json::Fields), so that no decoding test passes with the list behind
// the decoder.
constexpr json::Member kState[] = {{"Running"}};
constexpr json::Member kNetworkSettings[] = {{"Networks"}};
constexpr json::Member kContainerMembers[] = {
    {"Id"},         {"Name"},   {"Image"},         {"Config"},
    {"HostConfig"}, {"Mounts"}, {"State", kState}, {"NetworkSettings", kNetworkSettings}};

}  // namespace

Result<std::vector<ContainerDetails>> decodeContainerDetails(std::string_view output,
                                                             std::size_t first) {
  return json::decodeArray<ContainerDetails>("docker inspect", "container", output, first,
                                             decodeContainer, kContainerMembers);
}

}  // namespace recompose
