// SPDX-License-Identifier: Apache-2.0
#include "inventory/details_fields.h"

#include <cstdint>
#include <utility>

namespace recompose {

using json::Fields;
using json::Node;

void readWords(const Fields& object, std::string_view key,
               std::optional<std::vector<std::string>>& out) {
  const Node* value = object.value(key);
  if (!value || value->type != Node::Type::string) return object.texts(key, out);
  const std::string_view joined = value->text;
  if (joined.empty()) return;
  std::vector<std::string>& words = out.emplace();
  for (std::size_t start = 0;;) {
    const std::size_t blank = joined.find(' ', start);
    words.emplace_back(joined.substr(start, blank - start));
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
}

void readSignal(const Fields& object, std::string_view key, std::string& out) {
  const Node* value = object.value(key);
  if (!value || !value->isNumber()) return object.text(key, out);
  std::int64_t number = 0;
  object.integer(key, number);
  if (!object.faulted()) out = std::to_string(number);
}

void readHealthcheck(const Fields& object, std::string_view key, std::optional<HealthConfig>& out) {
  const Fields check = object.object(key);
  if (!check.exists()) return;
  HealthConfig health;
  check.texts("Test", health.Test);
  check.integer("Interval", health.Interval);
  check.integer("Timeout", health.Timeout);
  check.integer("StartPeriod", health.StartPeriod);
  check.integer("Retries", health.Retries);
  if (!check.faulted()) out = std::move(health);
}

void decodeMountRequest(const Fields& item, MountRequest& mount) {
  item.text("Type", mount.Type);
  item.text("Source", mount.Source);
  item.text("Target", mount.Target);
  item.boolean("ReadOnly", mount.ReadOnly);
  item.text("Consistency", mount.Consistency);
  const Fields bind = item.object("BindOptions");
  bind.text("Propagation", mount.BindPropagation);
  bind.boolean("CreateMountpoint", mount.BindCreateHostPath);
  const Fields volume = item.object("VolumeOptions");
  volume.boolean("NoCopy", mount.VolumeNoCopy);
  volume.textMap("Labels", mount.VolumeLabels);
  const Fields driver = volume.object("DriverConfig");
  driver.text("Name", mount.VolumeDriver);
  driver.textMap("Options", mount.VolumeDriverOptions);
  const Fields tmpfs = item.object("TmpfsOptions");
  tmpfs.integer("SizeBytes", mount.TmpfsSize);
  tmpfs.integer("Mode", mount.TmpfsMode);
}

}  // namespace recompose
