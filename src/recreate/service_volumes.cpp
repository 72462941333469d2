// SPDX-License-Identifier: Apache-2.0
// volumes, tmpfs and volumes_from. HostConfig.Binds holds the short-form requests and
// HostConfig.Mounts the long-form ones; each keeps its form, so that a recreated container asks
// the engine for the same thing. Anonymous volumes are the entries of Config.Volumes that neither
// the image nor a request accounts for. The entries come by mount point, since compose hands the
// engine a service's volumes in an order of its own on each `up`. compose's own mounts of file
// secrets come back as the service's secrets.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "compose/declarations.h"
#include "recreate/service_parts.h"

namespace recompose {
namespace {

bool isModeWord(std::string_view word) {
  constexpr std::array<std::string_view, 14> kWords{
      "rw",    "ro",     "z",       "Z",        "nocopy",     "shared", "rshared",
      "slave", "rslave", "private", "rprivate", "consistent", "cached", "delegated"};
  for (const std::string_view known : kWords) {
    if (word == known) return true;
  }
  return false;
}

bool isPropagation(std::string_view word) {
  return word == "shared" || word == "rshared" || word == "slave" || word == "rslave" ||
         word == "private" || word == "rprivate";
}

// Calls `each` with every comma-separated word of `mode`.
template <typename Each>
void forEachWord(std::string_view mode, Each each) {
  while (!mode.empty()) {
    const std::size_t comma = mode.find(',');
    each(mode.substr(0, comma));
    if (comma == std::string_view::npos) break;
    mode.remove_prefix(comma + 1);
  }
}

bool isModeText(std::string_view text) {
  if (text.empty()) return false;
  bool known = true;
  forEachWord(text, [&known](std::string_view word) { known = known && isModeWord(word); });
  return known;
}

struct Bind {
  std::string_view source;
  std::string_view target;
  std::string_view mode;
};

// "SOURCE:TARGET[:MODE]"; the mode is the last part when it is made of mode words.
std::optional<Bind> parseBind(std::string_view text) {
  Bind bind;
  const std::size_t last = text.rfind(':');
  if (last == std::string_view::npos) return std::nullopt;
  std::string_view rest = text;
  if (isModeText(text.substr(last + 1)) && text.find(':') != last) {
    bind.mode = text.substr(last + 1);
    rest = text.substr(0, last);
  }
  const std::size_t split = rest.rfind(':');
  bind.source = rest.substr(0, split);
  bind.target = rest.substr(split + 1);
  return bind;
}

// The engine reads a source without a path separator as a volume's name.
bool isVolumeName(std::string_view source) {
  return !source.empty() && source.find_first_of("/\\") == std::string_view::npos &&
         source.front() != '.' && source.front() != '~';
}

// The mode less "rw", the default.
std::string modeSuffix(std::string_view mode) {
  std::string out;
  forEachWord(mode, [&out](std::string_view word) {
    if (word == "rw" || word.empty()) return;
    out += out.empty() ? ":" : ",";
    out += word;
  });
  return out;
}

bool hasWord(std::string_view mode, std::string_view wanted) {
  bool found = false;
  forEachWord(mode, [&](std::string_view word) { found = found || word == wanted; });
  return found;
}

std::string octal(std::int64_t value) {
  std::string out;
  do {
    out.insert(out.begin(), static_cast<char>('0' + (value & 7)));
    value >>= 3;
  } while (value > 0);
  return out;
}

class VolumeList {
 public:
  VolumeList(const ServiceSource& source, MappingBuilder& out) : source_(source), out_(out) {}

  void addBinds() {
    for (const std::string& text : source_.container.Binds) {
      const std::optional<Bind> bind = parseBind(text);
      if (!bind) continue;
      targets_.insert(bind->target);
      if (isAnonymousVolumeName(bind->source)) {
        anonymous(bind->target, hasWord(bind->mode, "ro"));
      } else if (bind->source.find(':') != std::string_view::npos ||
                 bind->target.find(':') != std::string_view::npos) {
        // compose's short form splits at every ":".
        longBind(*bind);
      } else {
        const std::string_view source =
            isVolumeName(bind->source) ? source_.top.useVolume(bind->source) : bind->source;
        shortForm(bind->target,
                  std::string(source) + ":" + std::string(bind->target) + modeSuffix(bind->mode));
      }
    }
  }

  void addMounts() {
    for (const MountRequest& mount : source_.container.Mounts) {
      targets_.insert(mount.Target);
      if (const std::string_view name = fileSecretName(mount);
          !name.empty() && source_.top.useFileSecret(name)) {
        secrets_.emplace_back(name);
        continue;
      }
      if (mount.Type == "tmpfs" && mount.TmpfsMode != 0) {
        // docker-compose 1.29.2 refuses a mode in the long form: the service's tmpfs keeps it.
        std::string options = "mode=" + octal(mount.TmpfsMode);
        if (mount.TmpfsSize > 0)
          options = "size=" + std::to_string(mount.TmpfsSize) + "," + options;
        tmpfs_.push_back(mount.Target + ":" + options);
        continue;
      }
      // A bind that creates its missing source (compose v2's short form) is the short form
      // again: docker-compose 1.29.2 has no key for it in the long one, and its short form
      // creates the source alike.
      if (mount.Type == "bind" && mount.BindCreateHostPath && mount.Consistency.empty() &&
          !mount.Source.empty() && mount.Source.find(':') == std::string::npos &&
          mount.Target.find(':') == std::string::npos) {
        std::string mode = mount.ReadOnly ? "ro" : "";
        if (!mount.BindPropagation.empty())
          mode += (mode.empty() ? "" : ",") + mount.BindPropagation;
        shortForm(mount.Target, mount.Source + ":" + mount.Target + modeSuffix(mode));
        continue;
      }
      MappingBuilder item(out_.store());
      item.text("type", mount.Type);
      if (mount.Type == "volume") {
        if (!mount.Source.empty() && !isAnonymousVolumeName(mount.Source)) {
          item.text("source", source_.top.useVolume(mount.Source));
        }
      } else if (!mount.Source.empty()) {
        item.text("source", mount.Source);
      }
      addMountOptions(item, mount);
      items_.push_back({mount.Target, {item.take()}});
    }
  }

  void addAnonymous() {
    const std::vector<std::string>& imageVolumes = source_.image.Volumes;
    const std::unordered_set<std::string_view> inherited(imageVolumes.begin(), imageVolumes.end());
    const TextMap& tmpfs = source_.container.Tmpfs;
    for (const std::string& target : source_.container.Volumes) {
      if (targets_.contains(target) || inherited.contains(target) || tmpfs.contains(target)) {
        continue;
      }
      targets_.insert(target);
      shortForm(target, target);
    }
  }

  void finish() {
    std::stable_sort(items_.begin(), items_.end(),
                     [](const Item& a, const Item& b) { return a.target < b.target; });
    YamlSequence volumes;
    volumes.reserve(items_.size());
    for (Item& item : items_)
      volumes.push_back(std::move(item.node));
    if (!volumes.empty()) out_.node("volumes", {std::move(volumes)});
    for (const auto& [path, options] : source_.container.Tmpfs)
      tmpfs_.push_back(options.empty() ? path : path + ":" + options);
    // In path order, as the engine keeps the recreated container's: a long-form tmpfs that
    // comes back in this list then keeps its place in the next export.
    std::stable_sort(tmpfs_.begin(), tmpfs_.end(), [](const std::string& a, const std::string& b) {
      return std::string_view(a).substr(0, a.find(':')) <
             std::string_view(b).substr(0, b.find(':'));
    });
    out_.madeUniqueList("tmpfs", std::move(tmpfs_));
    std::sort(secrets_.begin(), secrets_.end());
    out_.madeUniqueList("secrets", std::move(secrets_));
  }

 private:
  // An anonymous volume that a bind names by the engine's name for it: the image's own needs no
  // entry, and a read-only one needs the long form, whose short form would read "ro" as a path.
  void anonymous(std::string_view target, bool readOnly) {
    const std::vector<std::string>& imageVolumes = source_.image.Volumes;
    for (const std::string& inherited : imageVolumes) {
      if (inherited == target) return;
    }
    if (!readOnly) {
      shortForm(target, std::string(target));
      return;
    }
    MappingBuilder item(out_.store());
    item.text("type", "volume");
    item.text("target", target);
    item.boolean("read_only", true);
    items_.push_back({target, {item.take()}});
  }

  void longBind(const Bind& bind) {
    MappingBuilder item(out_.store());
    item.text("type", "bind");
    item.text("source", bind.source);
    item.text("target", bind.target);
    if (hasWord(bind.mode, "ro")) item.boolean("read_only", true);
    forEachWord(bind.mode, [&](std::string_view word) {
      if (!isPropagation(word)) return;
      MappingBuilder propagation(out_.store());
      propagation.text("propagation", word);
      item.mapping("bind", std::move(propagation));
    });
    items_.push_back({bind.target, {item.take()}});
  }

  void shortForm(std::string_view target, std::string text) {
    if (!shortForms_.insert(text).second) return;
    items_.push_back({target, {YamlText{out_.store().made(std::move(text))}}});
  }

  // An entry of `volumes:` and its mount point, by which the entries are sorted.
  struct Item {
    std::string_view target;
    YamlNode node;
  };

  const ServiceSource& source_;
  MappingBuilder& out_;
  std::vector<Item> items_;
  std::vector<std::string> secrets_;
  std::unordered_set<std::string_view> targets_;
  std::unordered_set<std::string> shortForms_;
  std::vector<std::string> tmpfs_;
};

}  // namespace

void addVolumes(const ServiceSource& source, MappingBuilder& out) {
  VolumeList volumes(source, out);
  volumes.addBinds();
  volumes.addMounts();
  volumes.addAnonymous();
  volumes.finish();

  std::vector<std::string> from;
  for (const std::string& entry : source.container.VolumesFrom) {
    const auto [reference, mode] = splitVolumesFrom(entry);
    const std::optional<std::string_view> service = source.index.serviceOf(reference);
    std::string item = service ? std::string(*service) : "container:" + std::string(reference);
    if (mode == "ro") item += ":ro";
    from.push_back(std::move(item));
  }
  out.madeUniqueList("volumes_from", std::move(from));
}

}  // namespace recompose
