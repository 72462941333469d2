// SPDX-License-Identifier: Apache-2.0
// A service's resource limits: memory, CPU, processes, ulimits and block I/O.
#include <string>
#include <vector>

#include "compose/engine_defaults.h"
#include "compose/service_parts.h"
#include "compose/units.h"

namespace recompose {
namespace {

// A byte count in a unit where one holds it whole, else as a plain integer.
void addBytes(MappingBuilder& out, std::string_view key, std::int64_t bytes) {
  std::string text = composeByteSize(bytes);
  if (text.empty()) {
    out.integer(key, bytes);
  } else {
    out.madeText(key, std::move(text));
  }
}

void addPositive(MappingBuilder& out, std::string_view key, std::int64_t value) {
  if (value > 0) out.integer(key, value);
}

void addUlimits(const std::vector<Ulimit>& ulimits, MappingBuilder& out) {
  MappingBuilder limits(out.store());
  for (const Ulimit& limit : ulimits) {
    if (limit.Name.empty()) continue;
    if (limit.Soft == limit.Hard) {
      limits.integer(limit.Name, limit.Soft);
      continue;
    }
    MappingBuilder pair(out.store());
    pair.integer("soft", limit.Soft);
    pair.integer("hard", limit.Hard);
    limits.mapping(limit.Name, std::move(pair));
  }
  if (!limits.empty()) out.mapping("ulimits", std::move(limits));
}

YamlNode throttles(TextStore& store, const std::vector<ThrottleDevice>& devices) {
  YamlSequence items;
  for (const ThrottleDevice& device : devices) {
    MappingBuilder item(store);
    item.text("path", device.Path);
    item.integer("rate", device.Rate);
    items.push_back({item.take()});
  }
  return {std::move(items)};
}

void addBlkio(const ContainerDetails& container, MappingBuilder& out) {
  MappingBuilder blkio(out.store());
  addPositive(blkio, "weight", container.BlkioWeight);
  if (!container.BlkioWeightDevice.empty()) {
    YamlSequence items;
    for (const WeightDevice& device : container.BlkioWeightDevice) {
      MappingBuilder item(out.store());
      item.text("path", device.Path);
      item.integer("weight", device.Weight);
      items.push_back({item.take()});
    }
    blkio.node("weight_device", {std::move(items)});
  }
  const std::pair<std::string_view, const std::vector<ThrottleDevice>*> lists[] = {
      {"device_read_bps", &container.BlkioDeviceReadBps},
      {"device_read_iops", &container.BlkioDeviceReadIOps},
      {"device_write_bps", &container.BlkioDeviceWriteBps},
      {"device_write_iops", &container.BlkioDeviceWriteIOps}};
  for (const auto& [key, devices] : lists) {
    if (!devices->empty()) blkio.node(key, throttles(out.store(), *devices));
  }
  if (!blkio.empty()) out.mapping("blkio_config", std::move(blkio));
}

}  // namespace

void addLimits(const ServiceSource& source, MappingBuilder& out) {
  const ContainerDetails& container = source.container;
  // A CPU count that `cpus:` cannot hold goes to deploy.resources.limits, which docker-compose
  // reads into cpus and mem_limit both, so the memory limit goes there with it.
  const std::string cpus = container.NanoCpus > 0 ? composeCpus(container.NanoCpus) : std::string();
  if (container.NanoCpus > 0 && cpus.empty()) {
    MappingBuilder limits(out.store());
    limits.node("cpus", {YamlNumber{out.store().made(composeDeployCpus(container.NanoCpus))}});
    // Here the memory must be a text.
    if (container.Memory > 0) {
      const std::string size = composeByteSize(container.Memory);
      limits.madeText("memory", size.empty() ? std::to_string(container.Memory) : size);
    }
    MappingBuilder resources(out.store());
    resources.mapping("limits", std::move(limits));
    MappingBuilder deploy(out.store());
    deploy.mapping("resources", std::move(resources));
    out.mapping("deploy", std::move(deploy));
  } else {
    if (!cpus.empty()) out.node("cpus", {YamlNumber{out.store().made(cpus)}});
    if (container.Memory > 0) addBytes(out, "mem_limit", container.Memory);
  }
  if (container.MemoryReservation > 0) {
    addBytes(out, "mem_reservation", container.MemoryReservation);
  }
  // The engine doubles a memory limit into the swap limit when none is given.
  const std::int64_t swap = container.MemorySwap;
  if (swap == -1) {
    out.integer("memswap_limit", -1);
  } else if (swap > 0 && !(container.Memory > 0 && swap == 2 * container.Memory)) {
    addBytes(out, "memswap_limit", swap);
  }
  if (container.MemorySwappiness && *container.MemorySwappiness >= 0) {
    out.integer("mem_swappiness", *container.MemorySwappiness);
  }
  if (container.ShmSize > 0 && container.ShmSize != engine_default::kShmSize) {
    addBytes(out, "shm_size", container.ShmSize);
  }
  addPositive(out, "cpu_shares", container.CpuShares);
  addPositive(out, "cpu_period", container.CpuPeriod);
  addPositive(out, "cpu_quota", container.CpuQuota);
  addPositive(out, "cpu_rt_period", container.CpuRealtimePeriod);
  addPositive(out, "cpu_rt_runtime", container.CpuRealtimeRuntime);
  addPositive(out, "cpu_count", container.CpuCount);
  addPositive(out, "cpu_percent", container.CpuPercent);
  if (!container.CpusetCpus.empty()) out.text("cpuset", container.CpusetCpus);
  if (container.PidsLimit && *container.PidsLimit > 0) {
    out.integer("pids_limit", *container.PidsLimit);
  }
  if (container.OomScoreAdj != 0) out.integer("oom_score_adj", container.OomScoreAdj);
  if (container.OomKillDisable && *container.OomKillDisable) {
    out.boolean("oom_kill_disable", true);
  }
  addUlimits(container.Ulimits, out);
  addBlkio(container, out);
}

}  // namespace recompose
