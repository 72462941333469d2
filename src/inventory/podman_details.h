// SPDX-License-Identifier: Apache-2.0
#pragma once
// podman's inspections read as dockerd's would read for the same request. podman reports through
// both of its faces (its API service to the docker client, and its own `inspect`) values of its
// own where dockerd reports none, and keeps some of what it was asked for elsewhere: the records
// are rewritten here once, so that every builder of the file reads one engine's layout.

#include <string>

#include "base/error.h"
#include "inventory/details.h"

namespace recompose::podman {

// The request that podman's values stand for, dockerd's way, for every container of `stack`:
// - the volumes and binds from `Mounts` (the mount points), never from the text of
//   HostConfig.Binds, whose mode words are podman's own (`rprivate,nosuid,nodev,rbind`);
// - the network mode from the endpoints, where podman says `bridge` for any network;
// - the ports that are exposed and not published (a binding of null) as exposed only;
// - the CPU period and quota that podman derives from NanoCpus left out;
// - what podman adds by itself left out: its runtime, IPC, PID and UTS modes, PIDs limit, shared
//   memory size, stop signal and timeout, swappiness, a health check's filled-in timings, tmpfs
//   options, log driver, `io.podman.*` labels, and TERM, container and HOSTNAME in the
//   environment, which then comes in byte order, since podman's order is its own.
// A mount that is neither a volume nor a bind, or whose mode the program cannot read, is an
// error naming the container and the mount point.
Status adaptDetails(ProjectDetails& stack);

// The signal's name for the number that podman reports, "15" as "SIGTERM"; anything else as it
// is.
std::string signalName(const std::string& signal);

}  // namespace recompose::podman
