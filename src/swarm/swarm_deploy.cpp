// SPDX-License-Identifier: Apache-2.0
// A service's `deploy:` keys: each only where the definition differs from the deploy's own
// defaults.

#include <charconv>
#include <string>

#include "compose/declarations.h"
#include "compose/units.h"
#include "swarm/swarm_defaults.h"
#include "swarm/swarm_parts.h"

namespace recompose {

namespace {

// Turns one service definition into the stack file's deploy mapping. addDeployKeys opens a nested
// builder and passes it to the helpers, which fill builders of their own and attach them to the
// parent only when something was written, so a section at its defaults leaves no empty key behind.
// The builders share the text store of the output builder.
void addPlacement(const ServiceDetails& service, MappingBuilder& out) {
  MappingBuilder placement(out.store());
  if (!service.Constraints.empty()) placement.list("constraints", service.Constraints);
  YamlSequence preferences;
  for (const std::string& spread : service.Preferences) {
    MappingBuilder preference(out.store());
    preference.text("spread", spread);
    // Each spread becomes a one-key mapping of its own, so several preferences stay separate list
    // items in the definition's order.
    preferences.push_back({preference.take()});
  }
  if (!preferences.empty()) placement.node("preferences", {std::move(preferences)});
  if (service.MaxReplicas > 0) placement.integer("max_replicas_per_node", service.MaxReplicas);
  if (!placement.empty()) out.mapping("placement", std::move(placement));
}

void addResources(std::string_view key, const ServiceResources& resources, MappingBuilder& out) {
  MappingBuilder entry(out.store());
  // NanoCPUs counts billionths of a CPU, so 1500000000 is one and a half. Zero means that nothing
  // was set, and the key is left out.
  if (resources.NanoCPUs > 0) entry.madeText("cpus", exactCpus(resources.NanoCPUs));
  if (resources.MemoryBytes > 0) {
    const std::string size = composeByteSize(resources.MemoryBytes);
    // An empty text means that composeByteSize has no size for this count; the plain number of
    // bytes goes out instead, so the value is not lost.
    if (size.empty()) {
      entry.integer("memory", resources.MemoryBytes);
    } else {
      entry.madeText("memory", size);
    }
  }
  if (!entry.empty()) out.mapping(key, std::move(entry));
}

void addRestartPolicy(const ServiceRestartPolicy& policy, MappingBuilder& out) {
  MappingBuilder entry(out.store());
  if (!policy.Condition.empty() && policy.Condition != swarm_default::kRestartCondition)
    entry.text("condition", policy.Condition);
  // An absent delay and one equal to the default both write nothing: 5000000000 ns is left out,
  // 10000000000 ns is written.
  if (policy.Delay && *policy.Delay != swarm_default::kRestartDelay)
    entry.madeText("delay", composeDuration(*policy.Delay));
  if (policy.MaxAttempts && *policy.MaxAttempts != swarm_default::kRestartMaxAttempts)
    entry.integer("max_attempts", *policy.MaxAttempts);
  if (policy.Window && *policy.Window != swarm_default::kRestartWindow)
    entry.madeText("window", composeDuration(*policy.Window));
  if (!entry.empty()) out.mapping("restart_policy", std::move(entry));
}

// The shortest decimal that reads back as `ratio`.
std::string ratioText(double ratio) {
  char buffer[32];
  // Without a precision argument to_chars writes the shortest form that round-trips, at most 24
  // characters for a double, so 32 are enough. It adds no terminating null, hence the string built
  // from the two pointers.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, ratio);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

void addUpdateConfig(std::string_view key, const ServiceUpdateConfig& config, MappingBuilder& out) {
  MappingBuilder entry(out.store());
  // A parallelism of 0 differs from the default of 1 and is written: it means all tasks at once.
  if (config.Parallelism != swarm_default::kUpdateParallelism)
    entry.integer("parallelism", config.Parallelism);
  if (config.Delay != swarm_default::kUpdateDelay)
    entry.madeText("delay", composeDuration(config.Delay));
  if (!config.FailureAction.empty() && config.FailureAction != swarm_default::kUpdateFailureAction)
    entry.text("failure_action", config.FailureAction);
  if (config.Monitor != swarm_default::kUpdateMonitor)
    entry.madeText("monitor", composeDuration(config.Monitor));
  if (config.MaxFailureRatio != swarm_default::kUpdateMaxFailureRatio)
    entry.node("max_failure_ratio",
               {YamlNumber{entry.store().made(ratioText(config.MaxFailureRatio))}});
  if (!config.Order.empty() && config.Order != swarm_default::kUpdateOrder)
    entry.text("order", config.Order);
  if (!entry.empty()) out.mapping(key, std::move(entry));
}

}  // namespace

void addDeployKeys(const ServiceDetails& service, MappingBuilder& out) {
  MappingBuilder deploy(out.store());
  // A global service runs one task per node and has no replica count, so Replicas is read only for
  // the other mode. There 0 is written, since it differs from the default of 1.
  if (service.Global) {
    deploy.text("mode", "global");
  } else if (service.Replicas != swarm_default::kReplicas) {
    deploy.integer("replicas", service.Replicas);
  }
  // These are the labels of the service itself; those of its containers go beside the process
  // keys, outside deploy.
  keptLabels(deploy, service.Labels, isStackLabel);
  addPlacement(service, deploy);
  // Limits and reservations share this parent, which is attached once, after both had their chance
  // to fill it.
  MappingBuilder resources(out.store());
  addResources("limits", service.Limits, resources);
  addResources("reservations", service.Reservations, resources);
  if (!resources.empty()) deploy.mapping("resources", std::move(resources));
  addRestartPolicy(service.RestartPolicy, deploy);
  addUpdateConfig("update_config", service.UpdateConfig, deploy);
  addUpdateConfig("rollback_config", service.RollbackConfig, deploy);
  if (!service.EndpointMode.empty() && service.EndpointMode != swarm_default::kEndpointMode)
    deploy.text("endpoint_mode", service.EndpointMode);
  if (!deploy.empty()) out.mapping("deploy", std::move(deploy));
}

}  // namespace recompose
