// SPDX-License-Identifier: Apache-2.0
#include "inventory/json_fields.h"

#include <limits>

namespace recompose::json_fields {

const Json* Fields::find(std::string_view key) const {
  if (!object_ || faulted()) return nullptr;
  auto found = object_->find(key);
  if (found == object_->end() || found->is_null()) return nullptr;
  return &*found;
}

const Json* Fields::arrayAt(std::string_view key) const {
  const Json* value = find(key);
  if (value && !value->is_array()) {
    fail(key, "is not an array");
    return nullptr;
  }
  return value;
}

const Json* Fields::objectAt(std::string_view key) const {
  const Json* value = find(key);
  if (value && !value->is_object()) {
    fail(key, "is not an object");
    return nullptr;
  }
  return value;
}

void Fields::appendPath(std::string& path) const {
  if (parent_) parent_->appendPath(path);
  if (!key_.empty()) {
    if (!path.empty()) path += '.';
    path += key_;
  }
  if (index_ != kNoIndex) {
    path += '[';
    path += std::to_string(index_);
    path += ']';
  }
}

void Fields::fail(std::string_view key, const char* what) const {
  if (faulted()) return;
  std::string path;
  appendPath(path);
  if (!key.empty()) {
    if (!path.empty()) path += '.';
    path += key;
  }
  fault_->text = path + " " + what;
}

Fields Fields::object(std::string_view key) const {
  return Fields(objectAt(key), this, key, kNoIndex, fault_);
}

void Fields::text(std::string_view key, std::string& out) const {
  const Json* value = find(key);
  if (!value) return;
  if (!value->is_string()) return fail(key, "is not a string");
  out = value->get_ref<const std::string&>();
}

void Fields::integer(std::string_view key, std::int64_t& out) const {
  std::optional<std::int64_t> read;
  integer(key, read);
  if (read) out = *read;
}

void Fields::integer(std::string_view key, std::optional<std::int64_t>& out) const {
  const Json* value = find(key);
  if (!value) return;
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return fail(key, "is not a 64-bit integer");
    out = static_cast<std::int64_t>(number);
  } else if (value->is_number_integer()) {
    out = value->get<std::int64_t>();
  } else if (value->is_number_float()) {
    return fail(key, "is not a 64-bit integer");
  } else {
    return fail(key, "is not a number");
  }
}

void Fields::number(std::string_view key, double& out) const {
  const Json* value = find(key);
  if (!value) return;
  if (!value->is_number()) return fail(key, "is not a number");
  out = value->get<double>();
}

void Fields::boolean(std::string_view key, bool& out) const {
  std::optional<bool> read;
  boolean(key, read);
  if (read) out = *read;
}

void Fields::boolean(std::string_view key, std::optional<bool>& out) const {
  const Json* value = find(key);
  if (!value) return;
  if (!value->is_boolean()) return fail(key, "is not a boolean");
  out = value->get<bool>();
}

void Fields::texts(std::string_view key, std::vector<std::string>& out) const {
  const Json* array = arrayAt(key);
  if (!array) return;
  out.clear();
  out.reserve(array->size());
  for (std::size_t i = 0; i < array->size(); ++i) {
    const Json& item = (*array)[i];
    if (!item.is_string()) {
      Fields(nullptr, this, key, i, fault_).fail({}, "is not a string");
      return;
    }
    out.push_back(item.get_ref<const std::string&>());
  }
}

void Fields::texts(std::string_view key, std::optional<std::vector<std::string>>& out) const {
  if (!find(key)) return;
  std::vector<std::string> read;
  texts(key, read);
  if (!faulted()) out = std::move(read);
}

void Fields::textLists(std::string_view key, std::vector<std::vector<std::string>>& out) const {
  const Json* array = arrayAt(key);
  if (!array) return;
  out.assign(array->size(), {});
  for (std::size_t i = 0; i < array->size(); ++i) {
    const Json& list = (*array)[i];
    const Fields at(nullptr, this, key, i, fault_);
    if (list.is_null()) continue;
    if (!list.is_array()) return at.fail({}, "is not an array");
    for (std::size_t j = 0; j < list.size(); ++j) {
      if (!list[j].is_string())
        return Fields(nullptr, &at, {}, j, fault_).fail({}, "is not a string");
      out[i].push_back(list[j].get_ref<const std::string&>());
    }
  }
}

void Fields::textMap(std::string_view key, TextMap& out) const {
  const Fields map = object(key);
  map.eachKey([&](std::string_view name) {
    std::string value;
    map.text(name, value);
    out.insert_or_assign(std::string(name), std::move(value));
  });
}

void Fields::keys(std::string_view key, std::vector<std::string>& out) const {
  const Fields map = object(key);
  map.eachKey([&](std::string_view name) { out.emplace_back(name); });
}

void Fields::words(std::string_view key, std::optional<std::vector<std::string>>& out) const {
  const Json* value = find(key);
  if (!value || !value->is_string()) return texts(key, out);
  const std::string& joined = value->get_ref<const std::string&>();
  if (joined.empty()) return;
  std::vector<std::string>& words = out.emplace();
  for (std::size_t start = 0;;) {
    const std::size_t blank = joined.find(' ', start);
    words.push_back(joined.substr(start, blank - start));
    if (blank == std::string::npos) break;
    start = blank + 1;
  }
}

void Fields::signal(std::string_view key, std::string& out) const {
  const Json* value = find(key);
  if (!value || !value->is_number()) return text(key, out);
  std::int64_t number = 0;
  integer(key, number);
  if (!faulted()) out = std::to_string(number);
}

void Fields::healthcheck(std::string_view key, std::optional<HealthConfig>& out) const {
  const Fields check = object(key);
  if (!check.object_) return;
  HealthConfig health;
  check.texts("Test", health.Test);
  check.integer("Interval", health.Interval);
  check.integer("Timeout", health.Timeout);
  check.integer("StartPeriod", health.StartPeriod);
  check.integer("Retries", health.Retries);
  if (!faulted()) out = std::move(health);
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

Result<Json> parseValue(std::string_view output) {
  // The parser takes a NUL byte for the end of its input; no JSON text holds one.
  if (output.find('\0') != std::string_view::npos) return Error{"output is not JSON"};
  Json value = Json::parse(output.begin(), output.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return Error{"output is not JSON"};
  return value;
}

bool parseElement(std::string_view text, Json& element) {
  element = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  return !element.is_discarded();
}

Error elementError(std::string_view command, std::string_view noun, std::size_t number,
                   std::string_view reason, bool inside) {
  std::string where(noun);
  where += ' ';
  where += std::to_string(number);
  if (!inside) return errorIn(command, where + " " + std::string(reason));
  return errorIn(std::string(command) + ": " + where, reason);
}

}  // namespace recompose::json_fields
