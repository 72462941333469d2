// SPDX-License-Identifier: Apache-2.0
#include "full_json.h"

#include <cstdio>
#include <utility>

namespace recompose::bench {

namespace {

constexpr std::size_t kImages = 450;
constexpr std::size_t kVolumes = 20;
// What makes the 12 hex digits of an index up to the 64 of an ID.
constexpr std::string_view kIdTail = "3dd76396f2e85b84966338b95e18c749932587dbba0768ad8fb7";

std::string hex12(std::size_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%012zx", value);
  return text;
}

// The index that a name made by hex12 stands for, read from its 12 digits at `at`; npos if none.
std::size_t indexIn(std::string_view name, std::size_t at, std::size_t limit) {
  if (name.size() < at + 12) return std::string_view::npos;
  std::size_t value = 0;
  for (char c : name.substr(at, 12)) {
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return std::string_view::npos;
    value = value * 16 + static_cast<std::size_t>(digit);
  }
  return value < limit ? value : std::string_view::npos;
}

std::string containerId(std::size_t i) {
  return hex12(i) + std::string(kIdTail);
}
std::string imageId(std::size_t image) {
  return "sha256:" + std::string(kIdTail) + hex12(image);
}
std::string networkId(std::size_t network) {
  return std::string(kIdTail) + hex12(0xe7000 + network);
}
std::size_t imageOf(std::size_t i) {
  return i % 50 * 9 + i % 9;
}
std::string imageName(std::size_t image) {
  return "registry.example.com/shop/svc" + std::to_string(image / 9) + ":1." +
         std::to_string(image % 9) + ".0";
}
std::string serviceName(std::size_t i) {
  return "svc" + std::to_string(i + 1);
}

// JSON laid out as the client prints an inspection: four blanks a level, "key": value.
class Json {
 public:
  explicit Json(std::string& out) : out_(out) {}

  Json& open(char bracket) {
    startValue();
    out_ += bracket;
    counts_.push_back(0);
    return *this;
  }
  Json& close(char bracket) {
    const std::size_t count = counts_.back();
    counts_.pop_back();
    if (count > 0) newline();
    out_ += bracket;
    return *this;
  }
  Json& key(std::string_view name) {
    startItem();
    appendJsonString(out_, name);
    out_ += ": ";
    keyed_ = true;
    return *this;
  }
  Json& text(std::string_view value) {
    startValue();
    appendJsonString(out_, value);
    return *this;
  }
  // A number, true, false, null, or {} as the client writes an empty object.
  Json& raw(std::string_view value) {
    startValue();
    out_ += value;
    return *this;
  }
  Json& field(std::string_view name, std::string_view value) { return key(name).text(value); }
  Json& rawField(std::string_view name, std::string_view value) { return key(name).raw(value); }
  Json& number(std::string_view name, long long value) {
    return key(name).raw(std::to_string(value));
  }
  Json& texts(std::string_view name, const std::vector<std::string>& values) {
    key(name).open('[');
    for (const std::string& value : values)
      text(value);
    return close(']');
  }
  // An object whose values are all {}, as ExposedPorts and Volumes are.
  Json& emptyObjects(std::string_view name, const std::vector<std::string>& keys) {
    key(name).open('{');
    for (const std::string& k : keys)
      key(k).raw("{}");
    return close('}');
  }
  Json& labels(std::string_view name, const std::vector<std::pair<std::string, std::string>>& kv) {
    key(name).open('{');
    for (const auto& [k, v] : kv)
      field(k, v);
    return close('}');
  }

 private:
  void newline() {
    out_ += '\n';
    out_.append(4 * counts_.size(), ' ');
  }
  void startItem() {
    if (counts_.empty()) return;
    if (counts_.back()++ > 0) out_ += ',';
    newline();
  }
  void startValue() {
    if (keyed_) {
      keyed_ = false;
    } else {
      startItem();
    }
  }

  std::string& out_;
  std::vector<std::size_t> counts_;
  bool keyed_ = false;
};

const std::vector<std::string> kImageEnv = {
    "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin", "APP_HOME=/srv/app",
    "LANG=C.UTF-8"};
const std::vector<std::string> kCmd = {"sh", "-c", "trap \"exit 0\" TERM; sleep 86400 & wait"};

void healthcheck(Json& json) {
  json.key("Healthcheck").open('{');
  json.texts("Test", {"CMD", "sh", "-c", "true"});
  json.number("Interval", 30000000000).number("Timeout", 5000000000);
  json.close('}');
}

// The Config of a container or an image: the image has no hostname and fewer volumes and labels.
void config(Json& json, const std::string& hostname, const std::vector<std::string>& env,
            const std::string& image, const std::vector<std::string>& volumes,
            const std::vector<std::pair<std::string, std::string>>& labels) {
  json.field("Hostname", hostname).field("Domainname", "").field("User", "");
  json.rawField("AttachStdin", "false")
      .rawField("AttachStdout", "false")
      .rawField("AttachStderr", "false");
  json.emptyObjects("ExposedPorts", {"8080/tcp"});
  json.rawField("Tty", "false").rawField("OpenStdin", "false").rawField("StdinOnce", "false");
  json.texts("Env", env).texts("Cmd", kCmd);
  healthcheck(json);
  json.field("Image", image);
  json.emptyObjects("Volumes", volumes);
  json.field("WorkingDir", "/srv/app").rawField("Entrypoint", "null").rawField("OnBuild", "null");
  json.labels("Labels", labels);
}

void container(Json& json, std::size_t i, const FakeEngine& engine) {
  const std::string id = containerId(i);
  const std::string shortId = id.substr(0, 12);
  const std::string service = serviceName(i);
  const std::string state = "/var/lib/docker/containers/" + id;
  const std::string layer = "/var/lib/docker/overlay2/" + hex12(i) + std::string(kIdTail);
  const std::string volume = "shop_data" + std::to_string(i % kVolumes);
  json.open('{');
  json.field("Id", id).field("Created", "2026-12-21T16:23:26.668018287Z").field("Path", "sh");
  json.texts("Args", {kCmd[1], kCmd[2]});
  json.key("State").open('{');
  json.field("Status", "running").rawField("Running", "true").rawField("Paused", "false");
  json.rawField("Restarting", "false").rawField("OOMKilled", "false").rawField("Dead", "false");
  json.number("Pid", static_cast<long long>(1000 + i)).number("ExitCode", 0).field("Error", "");
  json.field("StartedAt", "2026-12-21T16:23:27.245728687Z")
      .field("FinishedAt", "0001-01-01T00:00:00Z");
  json.key("Health").open('{').field("Status", "healthy").number("FailingStreak", 0);
  json.key("Log").open('[').close(']').close('}');
  json.close('}');
  json.field("Image", imageId(imageOf(i)));
  json.field("ResolvConfPath", state + "/resolv.conf")
      .field("HostnamePath", state + "/hostname")
      .field("HostsPath", state + "/hosts")
      .field("LogPath", state + "/" + id + "-json.log");
  json.field("Name", "/shop_" + service + "_1").number("RestartCount", 0);
  json.field("Driver", "overlay2").field("Platform", "linux").field("MountLabel", "");
  json.field("ProcessLabel", "").field("AppArmorProfile", "docker-default");
  json.rawField("ExecIDs", "null");

  json.key("HostConfig").open('{');
  json.texts("Binds", {"/srv/shop/conf:/etc/app:ro", volume + ":/data:rw"});
  json.field("ContainerIDFile", "");
  json.key("LogConfig").open('{').field("Type", "json-file").rawField("Config", "{}").close('}');
  json.field("NetworkMode", "shop_default");
  json.key("PortBindings").open('{');
  if (i % 10 == 0) {
    json.key("8080/tcp").open('[').open('{').field("HostIp", "");
    json.field("HostPort", std::to_string(10000 + i)).close('}').close(']');
  }
  json.close('}');
  json.key("RestartPolicy").open('{').field("Name", "unless-stopped");
  json.number("MaximumRetryCount", 0).close('}');
  json.rawField("AutoRemove", "false").field("VolumeDriver", "");
  json.key("VolumesFrom").open('[').close(']');
  json.rawField("CapAdd", "null").rawField("CapDrop", "null").field("CgroupnsMode", "host");
  for (const char* name : {"Dns", "DnsOptions", "DnsSearch", "ExtraHosts", "GroupAdd"})
    json.rawField(name, "null");
  json.field("IpcMode", "private").field("Cgroup", "").rawField("Links", "null");
  json.number("OomScoreAdj", 0).field("PidMode", "").rawField("Privileged", "false");
  json.rawField("PublishAllPorts", "false").rawField("ReadonlyRootfs", "false");
  json.rawField("SecurityOpt", "null").field("UTSMode", "").field("UsernsMode", "");
  json.number("ShmSize", 67108864).field("Runtime", "runc");
  json.key("ConsoleSize").open('[').raw("0").raw("0").close(']');
  json.field("Isolation", "").number("CpuShares", 0).number("Memory", 0).number("NanoCpus", 0);
  json.field("CgroupParent", "").number("BlkioWeight", 0);
  for (const char* name : {"BlkioWeightDevice", "BlkioDeviceReadBps", "BlkioDeviceWriteBps",
                           "BlkioDeviceReadIOps", "BlkioDeviceWriteIOps"})
    json.rawField(name, "null");
  for (const char* name : {"CpuPeriod", "CpuQuota", "CpuRealtimePeriod", "CpuRealtimeRuntime"})
    json.number(name, 0);
  json.field("CpusetCpus", "").field("CpusetMems", "");
  for (const char* name : {"Devices", "DeviceCgroupRules", "DeviceRequests"})
    json.rawField(name, "null");
  json.number("KernelMemory", 0).number("KernelMemoryTCP", 0).number("MemoryReservation", 0);
  json.number("MemorySwap", 0).rawField("MemorySwappiness", "null");
  json.rawField("OomKillDisable", "false").rawField("PidsLimit", "null");
  json.rawField("Ulimits", "null").number("CpuCount", 0).number("CpuPercent", 0);
  json.number("IOMaximumIOps", 0).number("IOMaximumBandwidth", 0);
  json.texts("MaskedPaths", {"/proc/asound", "/proc/acpi", "/proc/kcore", "/proc/keys",
                             "/proc/latency_stats", "/proc/timer_list", "/proc/timer_stats",
                             "/proc/sched_debug", "/proc/scsi", "/sys/firmware"});
  json.texts("ReadonlyPaths",
             {"/proc/bus", "/proc/fs", "/proc/irq", "/proc/sys", "/proc/sysrq-trigger"});
  json.close('}');

  json.key("GraphDriver").open('{').key("Data").open('{');
  std::string lower = layer + "-init/diff";
  for (std::size_t k = 0; k < 3; ++k)
    lower +=
        ":/var/lib/docker/overlay2/" + hex12(imageOf(i) * 3 + k) + std::string(kIdTail) + "/diff";
  json.field("LowerDir", lower)
      .field("MergedDir", layer + "/merged")
      .field("UpperDir", layer + "/diff")
      .field("WorkDir", layer + "/work");
  json.close('}').field("Name", "overlay2").close('}');

  json.key("Mounts").open('[');
  json.open('{').field("Type", "bind").field("Source", "/srv/shop/conf");
  json.field("Destination", "/etc/app").field("Mode", "ro").rawField("RW", "false");
  json.field("Propagation", "rprivate").close('}');
  json.open('{').field("Type", "volume").field("Name", volume);
  json.field("Source", "/var/lib/docker/volumes/" + volume + "/_data");
  json.field("Destination", "/data").field("Driver", "local").field("Mode", "rw");
  json.rawField("RW", "true").field("Propagation", "").close('}');
  json.close(']');

  std::vector<std::string> env =
      envEntries(engine.shape, engine.envEntries, shortId, engine.wordsBytes);
  env.insert(env.end(), kImageEnv.begin(), kImageEnv.end());
  json.key("Config").open('{');
  config(json, shortId, env, imageName(imageOf(i)), {"/data", "/etc/app"},
         {{"com.docker.compose.config-hash", std::string(kIdTail) + hex12(i)},
          {"com.docker.compose.container-number", "1"},
          {"com.docker.compose.oneoff", "False"},
          {"com.docker.compose.project", "shop"},
          {"com.docker.compose.project.config_files", "compose.yml"},
          {"com.docker.compose.project.working_dir", "/srv/shop"},
          {"com.docker.compose.service", service},
          {"com.docker.compose.version", "1.29.2"},
          {"org.example.role", service},
          {"org.example.team", "shop"}});
  json.close('}');

  json.key("NetworkSettings").open('{');
  json.field("Bridge", "").field("SandboxID", std::string(kIdTail) + hex12(i + 1));
  json.rawField("HairpinMode", "false").field("LinkLocalIPv6Address", "");
  json.number("LinkLocalIPv6PrefixLen", 0);
  json.key("Ports").open('{');
  json.key("8080/tcp");
  if (i % 10 == 0) {
    json.open('[');
    json.open('{').field("HostIp", "0.0.0.0").field("HostPort", std::to_string(10000 + i));
    json.close('}');
    json.open('{').field("HostIp", "::").field("HostPort", std::to_string(10000 + i)).close('}');
    json.close(']');
  } else {
    json.raw("null");
  }
  json.close('}');
  json.field("SandboxKey", "/var/run/docker/netns/" + hex12(i + 1));
  json.rawField("SecondaryIPAddresses", "null").rawField("SecondaryIPv6Addresses", "null");
  json.field("EndpointID", "").field("Gateway", "").field("GlobalIPv6Address", "");
  json.number("GlobalIPv6PrefixLen", 0).field("IPAddress", "").number("IPPrefixLen", 0);
  json.field("IPv6Gateway", "").field("MacAddress", "");
  json.key("Networks").open('{');
  for (std::size_t n = 0; n < kNetworkSamples.size(); ++n) {
    const std::string host = std::to_string(i / 250) + "." + std::to_string(i % 250 + 2);
    json.key(kNetworkSamples[n]).open('{');
    json.rawField("IPAMConfig", "null").rawField("Links", "null");
    json.texts("Aliases", {shortId, service});
    json.field("NetworkID", networkId(n));
    json.field("EndpointID", std::string(kIdTail) + hex12(i * 2 + n));
    json.field("Gateway", "172.1" + std::to_string(8 + n) + ".0.1");
    json.field("IPAddress", "172.1" + std::to_string(8 + n) + "." + host);
    json.number("IPPrefixLen", 16).field("IPv6Gateway", "").field("GlobalIPv6Address", "");
    json.number("GlobalIPv6PrefixLen", 0).field("MacAddress", "02:42:ac:12:00:02");
    json.rawField("DriverOpts", "null").close('}');
  }
  json.close('}').close('}');
  json.close('}');
}

void image(Json& json, std::size_t m) {
  const std::string id = imageId(m);
  const std::vector<std::pair<std::string, std::string>> labels = {{"org.example.team", "shop"}};
  json.open('{');
  json.field("Id", id).texts("RepoTags", {imageName(m)});
  json.texts("RepoDigests", {"registry.example.com/shop/svc" + std::to_string(m / 9) +
                             "@sha256:" + std::string(kIdTail) + hex12(m + 1)});
  json.field("Parent", "").field("Comment", "").field("Created", "2026-12-21T16:23:25.124392074Z");
  json.field("Container", std::string(kIdTail) + hex12(m + 2));
  json.key("ContainerConfig").open('{');
  config(json, hex12(m + 2), kImageEnv, "sha256:" + std::string(kIdTail) + hex12(m + 3), {"/data"},
         labels);
  json.close('}');
  json.field("DockerVersion", "20.10.24+dfsg1").field("Author", "");
  json.key("Config").open('{');
  config(json, "", kImageEnv, "", {"/data"}, labels);
  json.close('}');
  json.field("Architecture", "amd64").field("Os", "linux");
  json.number("Size", 1982256).number("VirtualSize", 1982256);
  json.key("GraphDriver").open('{').key("Data").open('{');
  const std::string layer = "/var/lib/docker/overlay2/" + hex12(m * 3) + std::string(kIdTail);
  json.field("LowerDir", layer + "/diff").field("MergedDir", layer + "/merged");
  json.field("UpperDir", layer + "/diff").field("WorkDir", layer + "/work");
  json.close('}').field("Name", "overlay2").close('}');
  json.key("RootFS").open('{').field("Type", "layers");
  json.texts("Layers", {"sha256:" + std::string(kIdTail) + hex12(m * 3 + 1),
                        "sha256:" + std::string(kIdTail) + hex12(m * 3 + 2)});
  json.close('}');
  json.key("Metadata").open('{').field("LastTagTime", "2026-12-21T16:23:26.011481161Z");
  json.close('}').close('}');
}

void network(Json& json, std::size_t n, std::size_t containers) {
  const std::string name(kNetworkSamples[n]);
  json.open('{');
  json.field("Name", name).field("Id", networkId(n));
  json.field("Created", "2026-12-21T16:23:26.60847419Z").field("Scope", "local");
  json.field("Driver", "bridge").rawField("EnableIPv6", "false");
  json.key("IPAM").open('{').field("Driver", "default").rawField("Options", "null");
  json.key("Config").open('[').open('{');
  json.field("Subnet", "172.1" + std::to_string(8 + n) + ".0.0/16");
  json.field("Gateway", "172.1" + std::to_string(8 + n) + ".0.1");
  json.close('}').close(']').close('}');
  json.rawField("Internal", "false").rawField("Attachable", "true").rawField("Ingress", "false");
  json.key("ConfigFrom").open('{').field("Network", "").close('}');
  json.rawField("ConfigOnly", "false");
  json.key("Containers").open('{');
  for (std::size_t i = 0; i < containers; ++i) {
    const std::string host = std::to_string(i / 250) + "." + std::to_string(i % 250 + 2);
    json.key(containerId(i)).open('{');
    json.field("Name", "shop_" + serviceName(i) + "_1");
    json.field("EndpointID", std::string(kIdTail) + hex12(i * 2 + n));
    json.field("MacAddress", "02:42:ac:12:00:02");
    json.field("IPv4Address", "172.1" + std::to_string(8 + n) + "." + host + "/16");
    json.field("IPv6Address", "").close('}');
  }
  json.close('}');
  json.rawField("Options", "{}");
  json.labels("Labels", {{"com.docker.compose.network", name.substr(5)},
                         {"com.docker.compose.project", "shop"},
                         {"com.docker.compose.version", "1.29.2"}});
  json.close('}');
}

void volume(Json& json, std::size_t v) {
  const std::string name = "shop_data" + std::to_string(v);
  json.open('{');
  json.field("CreatedAt", "2026-12-21T16:23:26Z").field("Driver", "local");
  json.labels("Labels", {{"com.docker.compose.project", "shop"},
                         {"com.docker.compose.version", "1.29.2"},
                         {"com.docker.compose.volume", name.substr(5)}});
  json.field("Mountpoint", "/var/lib/docker/volumes/" + name + "/_data");
  json.field("Name", name).rawField("Options", "null").field("Scope", "local");
  json.close('}');
}

// Appends the object of `name` of the kind; false when there is none.
bool object(Json& json, std::string_view kind, std::string_view name, const FakeEngine& engine) {
  const std::size_t containers = engine.containers;
  if (kind == "container") {
    std::size_t i = indexIn(name, 0, containers);
    if (i == std::string_view::npos || name.size() > 64 ||
        name.substr(12) != std::string_view(kIdTail).substr(0, name.size() - 12)) {
      return false;
    }
    container(json, i, engine);
    return true;
  }
  if (kind == "image") {
    std::size_t m = name.starts_with("sha256:") ? indexIn(name, 7 + kIdTail.size(), kImages)
                                                : std::string_view::npos;
    if (m == std::string_view::npos || name != imageId(m)) return false;
    image(json, m);
    return true;
  }
  if (kind == "network") {
    for (std::size_t n = 0; n < kNetworkSamples.size(); ++n) {
      if (name == kNetworkSamples[n] || name == networkId(n)) {
        network(json, n, containers);
        return true;
      }
    }
    return false;
  }
  for (std::size_t v = 0; v < kVolumes; ++v) {
    if (name == "shop_data" + std::to_string(v)) {
      volume(json, v);
      return true;
    }
  }
  return false;
}

}  // namespace

std::string fakeListing(std::size_t containers) {
  std::string out;
  for (std::size_t i = containers; i-- > 0;) {
    out += hex12(i);
    out += " shop_";
    out += serviceName(i);
    out += "_1 ";
    out += imageName(imageOf(i));
    out += " shop \n";
  }
  return out;
}

bool fakeInspect(const FakeEngine& engine, std::string_view kind,
                 const std::vector<std::string_view>& names, std::string& out,
                 std::string_view& unknown) {
  Json json(out);
  json.open('[');
  for (std::string_view name : names) {
    if (!object(json, kind, name, engine)) {
      unknown = name;
      return false;
    }
  }
  json.close(']');
  out += '\n';
  return true;
}

FakeStackQuestions fakeStackQuestions(const FakeEngine& engine) {
  FakeStackQuestions questions;
  std::vector<bool> images(kImages), volumes(kVolumes);
  for (std::size_t i = engine.containers; i-- > 0;) {
    questions.containers.push_back(hex12(i));
    if (!images[imageOf(i)]) questions.images.push_back(imageId(imageOf(i)));
    if (!volumes[i % kVolumes])
      questions.volumes.push_back("shop_data" + std::to_string(i % kVolumes));
    images[imageOf(i)] = true;
    volumes[i % kVolumes] = true;
  }
  for (std::size_t n = 0; n < kNetworkSamples.size(); ++n)
    questions.networks.push_back(networkId(n));
  return questions;
}

}  // namespace recompose::bench
