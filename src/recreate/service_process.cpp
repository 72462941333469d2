// SPDX-License-Identifier: Apache-2.0
// The process a service runs: its image, command line, environment, user and signals.
#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "compose/engine_defaults.h"
#include "compose/units.h"
#include "inventory/labels.h"
#include "recreate/service_parts.h"

namespace recompose {
namespace {

using Args = std::optional<std::vector<std::string>>;

// null and [] both leave the argument list empty.
bool sameArgs(const Args& a, const Args& b) {
  const bool aEmpty = !a || a->empty();
  const bool bEmpty = !b || b->empty();
  // When either list is empty, the two are the same only if both are, so the comparison below
  // dereferences two lists that exist.
  if (aEmpty || bEmpty) return aEmpty == bEmpty;
  return *a == *b;
}

// Compares the container's arguments with the image's and writes what differs. With an image of
// entrypoint ["/run"] and CMD ["serve"], a container of entrypoint ["/run"] and no CMD still gets
// its entrypoint key, since leaving both keys out would bring "serve" back.
void addCommandLine(const ServiceSource& source, MappingBuilder& out) {
  const ContainerDetails& container = source.container;
  const ImageDetails& image = source.image;
  const bool hasCmd = container.Cmd && !container.Cmd->empty();
  const bool imageHasCmd = image.Cmd && !image.Cmd->empty();
  // Giving an entrypoint drops the image's CMD; a container whose CMD is gone while its
  // entrypoint is the image's had one given all the same.
  const bool entrypoint =
      !sameArgs(container.Entrypoint, image.Entrypoint) || (!hasCmd && imageHasCmd);
  if (entrypoint) {
    static const std::vector<std::string> kNone;
    out.list("entrypoint", container.Entrypoint ? *container.Entrypoint : kNone);
    if (hasCmd) out.list("command", *container.Cmd);
  } else if (!sameArgs(container.Cmd, image.Cmd)) {
    // Cmd holds a value here: an empty one would either equal the image's empty CMD or have set
    // `entrypoint` above.
    out.list("command", *container.Cmd);
  }
}

void addEnvironment(const ServiceSource& source, MappingBuilder& out) {
  const std::vector<std::string>& env = source.container.Env;
  const std::vector<std::string>& imageEnv = source.image.Env;
  const std::unordered_set<std::string_view> inherited(imageEnv.begin(), imageEnv.end());
  const bool imageSetsPath = std::any_of(imageEnv.begin(), imageEnv.end(), [](const auto& entry) {
    return std::string_view(entry).starts_with("PATH=");
  });
  std::vector<std::string> kept;
  for (const std::string& entry : env) {
    // Whole NAME=value entries are compared, so a variable that the container sets to another
    // value than the image's is kept.
    if (inherited.contains(entry)) continue;
    // Where the image sets a PATH of its own, the engine's default value is an override of it and
    // has to stay.
    if (!imageSetsPath && entry == engine_default::kPathEntry) continue;
    if (std::string_view(entry).starts_with(engine_default::kAffinityPrefix)) continue;
    kept.push_back(entry);
  }
  // Equal sizes mean that nothing was dropped, so the container's own strings serve; a shortened
  // list is local and is moved into the builder.
  if (kept.size() == env.size()) {
    out.uniqueList("environment", env);
  } else {
    out.madeUniqueList("environment", std::move(kept));
  }
}

void addLabels(const ServiceSource& source, MappingBuilder& out) {
  MappingBuilder labels(out.store());
  for (const auto& [key, value] : source.container.Labels) {
    if (compose_label::isComposeLabel(key)) continue;
    const auto inherited = source.image.Labels.find(key);
    // The value has to match as well, so a label that overrides the image's is written.
    if (inherited != source.image.Labels.end() && inherited->second == value) continue;
    labels.text(key, value);
  }
  if (!labels.empty()) out.mapping("labels", std::move(labels));
}

}  // namespace

void addProcessKeys(const ServiceSource& source, MappingBuilder& out) {
  const ContainerDetails& container = source.container;
  const ImageDetails& image = source.image;
  out.text("image", container.ConfigImage.empty() ? container.Image : container.ConfigImage);
  addCommandLine(source, out);
  addEnvironment(source, out);
  addLabels(source, out);
  if (!container.User.empty() && container.User != image.User) out.text("user", container.User);
  if (!container.WorkingDir.empty() && container.WorkingDir != image.WorkingDir) {
    out.text("working_dir", container.WorkingDir);
  }
  if (container.Tty) out.boolean("tty", true);
  if (container.OpenStdin) out.boolean("stdin_open", true);
  // Init is optional: an explicit false is written, an unset one is not.
  if (container.Init) out.boolean("init", *container.Init);
  if (!container.StopSignal.empty() && container.StopSignal != image.StopSignal) {
    out.text("stop_signal", container.StopSignal);
  }
  // docker-compose keeps stop_grace_period as StopTimeout, in whole seconds.
  constexpr std::int64_t kLongestTimeout = std::numeric_limits<std::int64_t>::max() / 1'000'000'000;
  // The bound is 9223372036 seconds, the most whose nanoseconds still fit in 64 bits, so the
  // product below cannot overflow. A negative timeout writes no key.
  if (container.StopTimeout && *container.StopTimeout >= 0 &&
      *container.StopTimeout <= kLongestTimeout) {
    out.madeText("stop_grace_period", composeDuration(*container.StopTimeout * 1'000'000'000));
  }
}

}  // namespace recompose
