// SPDX-License-Identifier: Apache-2.0
#pragma once
// The builders of a service's keys, one group of keys each, and what they share.

#include "compose/mapping_builder.h"
#include "recreate/project_index.h"
#include "recreate/top_level.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace recompose {

struct ServiceSource {
  const ServiceGroup& group;
  const ContainerDetails& container;
  const ImageDetails& image;
  const ProjectIndex& index;
  TopLevel& top;
};

// image, command, entrypoint, environment, labels, user, working_dir, tty, stdin_open, init,
// stop_signal, stop_grace_period
void addProcessKeys(const ServiceSource& source, MappingBuilder& out);
// healthcheck
void addHealthcheck(const ServiceSource& source, MappingBuilder& out);
// ports, expose
void addPorts(const ServiceSource& source, MappingBuilder& out);
// volumes, tmpfs, volumes_from
void addVolumes(const ServiceSource& source, MappingBuilder& out);
// network_mode, networks, links, external_links, hostname, domainname, mac_address, dns,
// dns_search, dns_opt, extra_hosts
void addNetworking(const ServiceSource& source, MappingBuilder& out);
// privileged, read_only, cap_add, cap_drop, security_opt, devices, device_cgroup_rules,
// group_add, sysctls, pid, ipc, userns_mode, cgroup_parent, runtime, isolation, storage_opt,
// restart, logging
void addHostKeys(const ServiceSource& source, MappingBuilder& out);
// mem_limit, mem_reservation, memswap_limit, mem_swappiness, shm_size, cpus, cpu_shares,
// cpu_period, cpu_quota, cpu_rt_period, cpu_rt_runtime, cpu_count, cpu_percent, cpuset,
// pids_limit, oom_score_adj, oom_kill_disable, ulimits, blkio_config
void addLimits(const ServiceSource& source, MappingBuilder& out);
// depends_on, from compose v2's label
void addDependsOn(const ServiceSource& source, MappingBuilder& out);

// The links of `container`, as (target, alias): its endpoints' and the default bridge's legacy
// ones.
std::vector<std::pair<std::string_view, std::string_view>> containerLinks(
    const ContainerDetails& container);

// The service that a "container:REFERENCE" mode names, as "service:KEY", else the mode itself.
std::string namespaceMode(const ServiceSource& source, std::string_view mode);

}  // namespace recompose
