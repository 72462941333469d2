// SPDX-License-Identifier: Apache-2.0
#include "json/json_fields.h"

#include <algorithm>
#include <limits>

namespace recompose::json {

const Node* Fields::lookup(std::string_view key) const {
  if (object_ == kNone) return nullptr;
  const std::vector<Node>& nodes = document_->nodes;
  const std::uint32_t first = object_ + 1;
  const std::uint32_t end = nodes[object_].end;
  const std::uint32_t start = cursor_ == kNone ? first : cursor_;
  const auto matches = [&](const Node& node) { return node.key == key && !node.shadowed; };
  for (std::uint32_t at = start; at < end; at = nodes[at].end) {
    if (matches(nodes[at])) {
      cursor_ = nodes[at].end;
      return &nodes[at];
    }
  }
  for (std::uint32_t at = first; at < start; at = nodes[at].end) {
    if (matches(nodes[at])) {
      cursor_ = nodes[at].end;
      return &nodes[at];
    }
  }
  return nullptr;
}

const Node* Fields::find(std::string_view key) const {
  if (faulted()) return nullptr;
  const Node* found = lookup(key);
  if (!found) {
    checkKept(key);
    return nullptr;
  }
  if (found->type == Node::Type::null) return nullptr;
  return found;
}

// A member that the object was built without would read as absent: a decoder and its list of
// members that disagree are a fault on any input, not only on one that lacks the member.
void Fields::checkKept(std::string_view key) const {
  const std::span<const Member> kept = document_->membersKept(object_);
  if (!kept.empty() && std::none_of(kept.begin(), kept.end(),
                                    [&](const Member& member) { return member.key == key; }))
    fail(key, "is read but not in the decoder's list of members");
}

const Node* Fields::arrayAt(std::string_view key) const {
  const Node* value = find(key);
  if (value && value->type != Node::Type::array) {
    fail(key, "is not an array");
    return nullptr;
  }
  return value;
}

const Node* Fields::objectAt(std::string_view key) const {
  const Node* value = find(key);
  if (value && value->type != Node::Type::object) {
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
  const Node* value = objectAt(key);
  const std::uint32_t at =
      value ? static_cast<std::uint32_t>(value - document_->nodes.data()) : kNone;
  return Fields(document_, at, this, key, kNoIndex, fault_);
}

void Fields::text(std::string_view key, std::string& out) const {
  const Node* value = find(key);
  if (!value) return;
  if (value->type != Node::Type::string) return fail(key, "is not a string");
  out = value->text;
}

void Fields::integer(std::string_view key, std::int64_t& out) const {
  std::optional<std::int64_t> read;
  integer(key, read);
  if (read) out = *read;
}

void Fields::integer(std::string_view key, std::optional<std::int64_t>& out) const {
  const Node* value = find(key);
  if (!value) return;
  switch (value->type) {
    case Node::Type::unsigned_integer:
      if (value->number.unsigned_integer >
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return fail(key, "is not a 64-bit integer");
      out = static_cast<std::int64_t>(value->number.unsigned_integer);
      return;
    case Node::Type::integer:
      out = value->number.integer;
      return;
    case Node::Type::floating:
      return fail(key, "is not a 64-bit integer");
    default:
      return fail(key, "is not a number");
  }
}

void Fields::number(std::string_view key, double& out) const {
  const Node* value = find(key);
  if (!value) return;
  switch (value->type) {
    case Node::Type::unsigned_integer:
      out = static_cast<double>(value->number.unsigned_integer);
      return;
    case Node::Type::integer:
      out = static_cast<double>(value->number.integer);
      return;
    case Node::Type::floating:
      out = value->number.floating;
      return;
    default:
      return fail(key, "is not a number");
  }
}

void Fields::boolean(std::string_view key, bool& out) const {
  std::optional<bool> read;
  boolean(key, read);
  if (read) out = *read;
}

void Fields::boolean(std::string_view key, std::optional<bool>& out) const {
  const Node* value = find(key);
  if (!value) return;
  if (value->type != Node::Type::boolean) return fail(key, "is not a boolean");
  out = value->flag;
}

void Fields::texts(std::string_view key, std::vector<std::string>& out) const {
  const Node* array = arrayAt(key);
  if (!array) return;
  const std::vector<Node>& nodes = document_->nodes;
  out.clear();
  out.reserve(array->end - static_cast<std::uint32_t>(array - nodes.data()) - 1);
  std::size_t i = 0;
  for (auto at = static_cast<std::uint32_t>(array - nodes.data()) + 1; at < array->end;
       at = nodes[at].end, ++i) {
    if (nodes[at].type != Node::Type::string) {
      Fields(document_, kNone, this, key, i, fault_).fail({}, "is not a string");
      return;
    }
    out.emplace_back(nodes[at].text);
  }
}

void Fields::texts(std::string_view key, std::optional<std::vector<std::string>>& out) const {
  if (!find(key)) return;
  std::vector<std::string> read;
  texts(key, read);
  if (!faulted()) out = std::move(read);
}

void Fields::textLists(std::string_view key, std::vector<std::vector<std::string>>& out) const {
  const Node* array = arrayAt(key);
  if (!array) return;
  const std::vector<Node>& nodes = document_->nodes;
  const auto first = static_cast<std::uint32_t>(array - nodes.data()) + 1;
  std::size_t count = 0;
  for (std::uint32_t at = first; at < array->end; at = nodes[at].end)
    ++count;
  out.assign(count, {});
  std::size_t i = 0;
  for (std::uint32_t at = first; at < array->end; at = nodes[at].end, ++i) {
    const Node& list = nodes[at];
    const Fields place(document_, kNone, this, key, i, fault_);
    if (list.type == Node::Type::null) continue;
    if (list.type != Node::Type::array) return place.fail({}, "is not an array");
    std::size_t j = 0;
    for (std::uint32_t word = at + 1; word < list.end; word = nodes[word].end, ++j) {
      if (nodes[word].type != Node::Type::string)
        return Fields(document_, kNone, &place, {}, j, fault_).fail({}, "is not a string");
      out[i].emplace_back(nodes[word].text);
    }
  }
}

void Fields::textMap(std::string_view key,
                     std::map<std::string, std::string, std::less<>>& out) const {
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

Status readOutput(std::string_view command, std::string_view output, Document& document) {
  Refusal refusal = Refusal::not_json;
  if (!readValue(output, document, refusal)) return errorIn(command, refusalText(refusal));
  return {};
}

Error elementError(std::string_view command, std::string_view noun, std::size_t number,
                   std::string_view reason, bool inside) {
  std::string where(noun);
  where += ' ';
  where += std::to_string(number);
  if (!inside) return errorIn(command, where + " " + std::string(reason));
  return errorIn(std::string(command) + ": " + where, reason);
}

}  // namespace recompose::json
