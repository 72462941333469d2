// SPDX-License-Identifier: Apache-2.0
// The host side of a service: privileges, devices, namespaces, runtime, restart policy, logging.
#include <string>
#include <vector>

#include "compose/engine_defaults.h"
#include "recreate/service_parts.h"

namespace recompose {
namespace {

// "HOST:CONTAINER", with the permissions when they are not the default "rwm".
std::vector<std::string> devices(const std::vector<DeviceMapping>& mappings) {
  std::vector<std::string> out;
  for (const DeviceMapping& device : mappings) {
    // An empty container path means the same path as on the host, so "/dev/fuse" alone gives
    // "/dev/fuse:/dev/fuse", and with permissions "r" it gives "/dev/fuse:/dev/fuse:r".
    std::string item =
        device.PathOnHost + ":" +
        (device.PathInContainer.empty() ? device.PathOnHost : device.PathInContainer);
    if (!device.CgroupPermissions.empty() && device.CgroupPermissions != "rwm") {
      item += ":" + device.CgroupPermissions;
    }
    out.push_back(std::move(item));
  }
  return out;
}

// "no" is what the engine does unasked, so it is left out. The retry count belongs to on-failure
// alone: 3 retries give "on-failure:3", while 0 sets no bound and leaves plain "on-failure".
void addRestart(const ContainerDetails& container, MappingBuilder& out) {
  const std::string& policy = container.RestartPolicy;
  if (policy.empty() || policy == "no") return;
  if (policy == "on-failure" && container.RestartRetries > 0) {
    out.madeText("restart", policy + ":" + std::to_string(container.RestartRetries));
  } else {
    out.text("restart", policy);
  }
}

void addLogging(const ServiceSource& source, MappingBuilder& out) {
  const ContainerDetails& container = source.container;
  if (container.LogType.empty()) return;
  // The engine's default driver goes unwritten only when it has no options. With options, the
  // driver is named beside them, so that they stay tied to the driver they were set for.
  if (container.LogType == source.index.details().Engine.DefaultLogDriver &&
      container.LogConfig.empty()) {
    return;
  }
  MappingBuilder logging(out.store());
  logging.text("driver", container.LogType);
  logging.textMap("options", container.LogConfig);
  out.mapping("logging", std::move(logging));
}

}  // namespace

// Values that are empty or equal to a default are tested for here, key by key, before anything is
// written. The lists and maps go to the builder as they are, except the security options and
// devices, which are prepared first.
void addHostKeys(const ServiceSource& source, MappingBuilder& out) {
  const ContainerDetails& container = source.container;
  if (container.Privileged) out.boolean("privileged", true);
  if (container.ReadonlyRootfs) out.boolean("read_only", true);
  out.uniqueList("cap_add", container.CapAdd);
  out.uniqueList("cap_drop", container.CapDrop);
  std::vector<std::string> security;
  for (const std::string& option : container.SecurityOpt) {
    // Options that the engine put there by itself are held back, since written out they would look
    // like the user's choice.
    if (!engine_default::isEngineSecurityOpt(container, option)) security.push_back(option);
  }
  out.madeUniqueList("security_opt", std::move(security));
  out.madeUniqueList("devices", devices(container.Devices));
  out.uniqueList("device_cgroup_rules", container.DeviceCgroupRules);
  out.uniqueList("group_add", container.GroupAdd);
  out.textMap("sysctls", container.Sysctls);
  // namespaceMode rewrites "container:REFERENCE" to "service:NAME" when the reference belongs to
  // another service of the index, because a container's ID does not survive its recreation. Other
  // modes, such as "host", pass unchanged.
  if (!container.PidMode.empty()) out.madeText("pid", namespaceMode(source, container.PidMode));
  // "private" is the engine's default IPC mode since 20.10; an engine that defaults to
  // "shareable" gets it written, which recreates it all the same.
  if (!container.IpcMode.empty() && container.IpcMode != "private") {
    out.madeText("ipc", namespaceMode(source, container.IpcMode));
  }
  if (!container.UsernsMode.empty()) out.text("userns_mode", container.UsernsMode);
  if (!container.CgroupParent.empty()) out.text("cgroup_parent", container.CgroupParent);
  // runc is the runtime that the engine uses when none is named.
  if (!container.Runtime.empty() && container.Runtime != "runc") {
    out.text("runtime", container.Runtime);
  }
  // "default" leaves the choice to the engine, just as a missing key does.
  if (!container.Isolation.empty() && container.Isolation != "default") {
    out.text("isolation", container.Isolation);
  }
  out.textMap("storage_opt", container.StorageOpt);
  addRestart(container, out);
  addLogging(source, out);
}

}  // namespace recompose
