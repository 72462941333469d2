// SPDX-License-Identifier: Apache-2.0
// A service's resource limits: memory, CPU, processes, ulimits and block I/O.
#include <string>
#include <vector>

#include "compose/engine_defaults.h"
#include "compose/units.h"
#include "recreate/service_parts.h"

namespace recompose {
namespace {

// A byte count in a unit where one holds it whole, else as a plain integer.
void addBytes(MappingBuilder& out, std::string_view key, std::int64_t bytes) {
  // An empty text is composeByteSize's sign that no unit holds the count whole. Rounding it
  // instead would change the limit.
  std::string text = composeByteSize(bytes);
  if (text.empty()) {
    out.integer(key, bytes);
  } else {
    out.madeText(key, std::move(text));
  }
}

// The same, always as a text, as deploy.resources wants it; nothing for zero.
void addByteText(MappingBuilder& out, std::string_view key, std::int64_t bytes) {
  if (bytes <= 0) return;
  const std::string size = composeByteSize(bytes);
  out.madeText(key, size.empty() ? std::to_string(bytes) : size);
}

// docker-compose 1.29.2 takes one set of capabilities per device request, and a missing count
// as "all", so the count is always written.
YamlNode deviceRequests(TextStore& store, const std::vector<DeviceRequest>& requests) {
  YamlSequence items;
  for (const DeviceRequest& request : requests) {
    MappingBuilder item(store);
    // The engine keeps a list of alternative capability sets, and only the first is carried over.
    if (!request.Capabilities.empty() && !request.Capabilities.front().empty()) {
      item.uniqueList("capabilities", request.Capabilities.front());
    }
    // The engine records a request for all devices as a count of -1.
    if (request.Count < 0) {
      item.text("count", "all");
    } else {
      item.integer("count", request.Count);
    }
    item.uniqueList("device_ids", request.DeviceIDs);
    if (!request.Driver.empty()) item.text("driver", request.Driver);
    item.textMap("options", request.Options);
    items.push_back({item.take()});
  }
  return {std::move(items)};
}

// For the settings passed here, zero means that none was given, and a negative value is treated
// the same way.
void addPositive(MappingBuilder& out, std::string_view key, std::int64_t value) {
  if (value > 0) out.integer(key, value);
}

void addUlimits(const std::vector<Ulimit>& ulimits, MappingBuilder& out) {
  MappingBuilder limits(out.store());
  for (const Ulimit& limit : ulimits) {
    if (limit.Name.empty()) continue;
    // One number stands for both limits when they agree: 1024 and 1024 give `nofile: 1024`, while
    // 1024 and 4096 need the mapping with `soft` and `hard`.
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

// The rate stays a plain integer because the same code serves both the byte rates and the
// operation rates.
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

// Collects everything in a builder of its own first, so that a container without block I/O
// settings gets no empty blkio_config.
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
  // Pairs each key with a pointer to the container's own list, which spares a copy. The container
  // outlives the loop.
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

// Settles first whether CPU, memory and device settings go under deploy or into the service's own
// keys, then writes the limits that have only one place. Each memory value must end up in one of
// the two places, not both.
void addLimits(const ServiceSource& source, MappingBuilder& out) {
  const ContainerDetails& container = source.container;
  // A CPU count that `cpus:` cannot hold goes to deploy.resources.limits, which docker-compose
  // reads into cpus and mem_limit both, so the memory limit goes there with it. Device requests
  // go to deploy.resources.reservations, which it reads into mem_reservation as well.
  const std::string cpus = container.NanoCpus > 0 ? composeCpus(container.NanoCpus) : std::string();
  // An empty text from composeCpus for a positive count means that `cpus` cannot hold it. Without
  // a CPU limit both this flag and the text are empty, and only the memory limit is looked at
  // below.
  const bool deployLimits = container.NanoCpus > 0 && cpus.empty();
  const bool deployReservations = !container.DeviceRequests.empty();
  MappingBuilder resources(out.store());
  if (deployLimits) {
    MappingBuilder limits(out.store());
    limits.node("cpus", {YamlNumber{out.store().made(composeDeployCpus(container.NanoCpus))}});
    // No mem_limit is written on this path. A memory limit of zero adds nothing, leaving `cpus`
    // alone under `limits`.
    addByteText(limits, "memory", container.Memory);
    resources.mapping("limits", std::move(limits));
  } else {
    if (!cpus.empty()) out.node("cpus", {YamlNumber{out.store().made(cpus)}});
    if (container.Memory > 0) addBytes(out, "mem_limit", container.Memory);
  }
  // Decided apart from the limits: a container with device requests and an ordinary CPU count gets
  // `cpus` and mem_limit as service keys, but its memory reservation under deploy.
  if (deployReservations) {
    MappingBuilder reservations(out.store());
    addByteText(reservations, "memory", container.MemoryReservation);
    reservations.node("devices", deviceRequests(out.store(), container.DeviceRequests));
    resources.mapping("reservations", std::move(reservations));
  } else if (container.MemoryReservation > 0) {
    addBytes(out, "mem_reservation", container.MemoryReservation);
  }
  // Both branches above fill the same builder, so limits and reservations share one deploy key,
  // and neither leaves an empty one.
  if (!resources.empty()) {
    MappingBuilder deploy(out.store());
    deploy.mapping("resources", std::move(resources));
    out.mapping("deploy", std::move(deploy));
  }
  // The engine doubles a memory limit into the swap limit when none is given.
  const std::int64_t swap = container.MemorySwap;
  // -1 means unlimited swap. It has to be caught before the test for positive values, which would
  // drop it.
  if (swap == -1) {
    out.integer("memswap_limit", -1);
  } else if (swap > 0 && !(container.Memory > 0 && swap == 2 * container.Memory)) {
    // With 512 MiB of memory, a swap limit of 1 GiB is what the engine would pick and is left out.
    // A swap limit of 512 MiB, which allows no swap at all, is written. Without a memory limit any
    // positive value is written.
    addBytes(out, "memswap_limit", swap);
  }
  // Zero is a real setting that tells the kernel to avoid swapping, so it is kept, unlike in
  // addPositive. An absent or negative value means unset.
  if (container.MemorySwappiness && *container.MemorySwappiness >= 0) {
    out.integer("mem_swappiness", *container.MemorySwappiness);
  }
  if (container.ShmSize > 0 && container.ShmSize != engine_default::kShmSize) {
    addBytes(out, "shm_size", container.ShmSize);
  }
  addPositive(out, "cpu_shares", container.CpuShares);
  addPositive(out, "cpu_period", container.CpuPeriod);
  // Quota is CPU time per period: 50000 in a period of 100000 is half a CPU. A quota of -1 means
  // no limit and is dropped like zero.
  addPositive(out, "cpu_quota", container.CpuQuota);
  addPositive(out, "cpu_rt_period", container.CpuRealtimePeriod);
  addPositive(out, "cpu_rt_runtime", container.CpuRealtimeRuntime);
  addPositive(out, "cpu_count", container.CpuCount);
  addPositive(out, "cpu_percent", container.CpuPercent);
  if (!container.CpusetCpus.empty()) out.text("cpuset", container.CpusetCpus);
  // Zero and -1 both stand for no limit, which is also what a missing key gives.
  if (container.PidsLimit && *container.PidsLimit > 0) {
    out.integer("pids_limit", *container.PidsLimit);
  }
  // Negative scores are valid and protect the container from the kernel's OOM killer, so the test
  // is for non-zero rather than positive.
  if (container.OomScoreAdj != 0) out.integer("oom_score_adj", container.OomScoreAdj);
  if (container.OomKillDisable && *container.OomKillDisable) {
    out.boolean("oom_kill_disable", true);
  }
  addUlimits(container.Ulimits, out);
  addBlkio(container, out);
}

}  // namespace recompose
