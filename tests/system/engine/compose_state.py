# SPDX-License-Identifier: Apache-2.0
"""What a compose project is on an engine, read from `docker inspect`, `docker network inspect` and
`docker volume inspect` alone, so that two states of one project can be compared: whatever a compose
file decides is kept, whatever the engine or compose picks afresh on each `up` is dropped.

  gather(docker, project)   the raw inspections of the project's containers, networks and volumes
  gather_containers(docker, references)   the same for containers named by ID or name
  state(raw)                the comparable state of those inspections
  differences(a, b)         one line per place where two states differ
  blind_spots(raw)          the changes to those inspections that the state does not see, of a
                            table that touches every setting it keeps: none, or the state is
                            blind to something that it is meant to compare

Dropped or normalised, and why:
- IDs, timestamps, PIDs, paths under the engine's data root, health and restart counters: each
  `up` makes them anew.
- compose's own labels (com.docker.compose.*) and the `affinity:container==` entry that compose
  puts into the environment of a container it recreates.
- the place of an environment entry that the image holds unchanged (`docker image inspect`): the
  engine puts the image's entries after the container's own, so such an entry moves when a file
  leaves it out. The container's own entries keep their order.
- the restart policy "" (none given), which is "no"; the network mode "default", which is
  "bridge"; the isolation "", which is "default"; an empty list or mapping, which is null (the
  docker client sends the one, compose the other).
- a hostname that is the container ID's prefix (or that of the container whose network stack it
  shares, which may be made again with another ID), and the network aliases that compose and the
  engine add: the service name, the container's name, its short ID and its hostname.
- addresses the engine assigned: a container's address on a network where none was requested, its
  MAC address there unless one was configured, and a network's subnet when it comes from the
  engine's default pools (172.16.0.0/12 or 192.168.0.0/16, gateway at the first address, no
  range or auxiliary addresses), which cannot be told from the same subnet asked for.
- anonymous volumes' names (64 hex digits, not compose's): a new one each time.
- the form of a mount: HostConfig.Binds, HostConfig.Mounts and HostConfig.Tmpfs are read into one
  table by mount point (type, source, read-only, propagation, nocopy, tmpfs size and mode), since
  the short and the long form of compose's `volumes:` give the same mount. Config.Volumes, which
  only the short form fills, is left out: every mount point in it is in that table.
- PublishAllPorts (`-P`): each exposed port without a binding is one without a host port, which the
  engine publishes on a port of its choosing alike; the flag itself then goes.
- container IDs inside NetworkMode, PidMode, IpcMode and VolumesFrom become container names, and
  a VolumesFrom entry's ":rw" goes: compose always writes a mode, `docker run` keeps what it was
  given, and the mount table shows each mount's mode as it came out.
"""

import copy
import ipaddress
import json
import re

PROJECT = "com.docker.compose.project"
SERVICE = "com.docker.compose.service"
NUMBER = "com.docker.compose.container-number"
ONEOFF = "com.docker.compose.oneoff"
COMPOSE_PREFIX = "com.docker.compose."
BUILTIN_NETWORKS = ("bridge", "host", "none")
DEFAULT_POOLS = (ipaddress.ip_network("172.16.0.0/12"), ipaddress.ip_network("192.168.0.0/16"))
ANONYMOUS = re.compile(r"[0-9a-f]{64}\Z")
SIZE_UNITS = {"": 1, "k": 1 << 10, "m": 1 << 20, "g": 1 << 30}


def gather(docker, project):
    """The raw inspections. `docker(*args)` runs the client and returns its standard output."""
    label = "label=%s=%s" % (PROJECT, project)
    return gather_containers(
        docker, _lines(docker("ps", "-a", "-q", "--no-trunc", "--filter", label)),
        _lines(docker("network", "ls", "--filter", label, "--format", "{{.Name}}")),
        _lines(docker("volume", "ls", "--filter", label, "--format", "{{.Name}}")))


def gather_containers(docker, references, networks=(), volumes=()):
    """The raw inspections of the containers `references` (IDs or names), of the images, networks
    and volumes they use, and of `networks` and `volumes` beside them."""
    def inspect(kind, names):
        return json.loads(docker(*kind, "inspect", *names)) if names else []

    containers = inspect((), ["--type", "container", *sorted(references)])
    # Untruncated, the names of a link's target carry the links' names too ("db,web/alias"): its
    # own name is the one without "/".
    names = {}
    for line in _lines(docker("ps", "-a", "--no-trunc", "--format", "{{.ID}} {{.Names}}")):
        container_id, all_names = line.split(" ", 1)
        names[container_id] = next(n for n in all_names.split(",") if "/" not in n)
    networks, volumes = set(networks), set(volumes)
    for c in containers:
        networks.update((c["NetworkSettings"].get("Networks") or {}).keys())
        volumes.update(m["Name"] for m in c.get("Mounts") or [] if m["Type"] == "volume")
    networks.difference_update(BUILTIN_NETWORKS)
    images = sorted({c["Image"] for c in containers})
    return {"containers": containers, "names": names,
            "images": {i["Id"]: i for i in inspect(("image",), images)},
            "networks": inspect(("network",), sorted(networks)),
            "volumes": inspect(("volume",), sorted(volumes))}


def _lines(data):
    return [line for line in data.decode().splitlines() if line]


def state(raw):
    names = raw["names"]
    services = {}
    for c in raw["containers"]:
        labels = c["Config"].get("Labels") or {}
        if labels.get(ONEOFF) == "True":
            continue
        key = labels.get(SERVICE) or _name(c)
        image = raw["images"].get(c["Image"], {})
        number = int(labels.get(NUMBER) or 0)
        services.setdefault(key, []).append((number, _container(c, names, image)))
    return {
        "services": {key: {"containers": len(found),
                           "settings": [s for _, s in sorted(found, key=lambda f: f[0])]}
                     for key, found in services.items()},
        "networks": {n["Name"]: _network(n) for n in raw["networks"]},
        "volumes": {v["Name"]: _volume(v) for v in raw["volumes"]
                    if not _anonymous_volume(v["Name"], v.get("Labels"))},
    }


def _name(c):
    return c["Name"][1:] if c["Name"].startswith("/") else c["Name"]


def _without_compose(labels):
    return {k: v for k, v in (labels or {}).items() if not k.startswith(COMPOSE_PREFIX)}


def _anonymous_volume(name, labels=None):
    return bool(ANONYMOUS.match(name)) and "com.docker.compose.volume" not in (labels or {})


def _named(reference, names):
    """A container's ID, perhaps with options after a colon (`ID:ro`), with its name for the ID."""
    container_id, colon, options = reference.partition(":")
    name = names.get(container_id) or next(
        (n for i, n in names.items() if len(container_id) >= 12 and i.startswith(container_id)),
        container_id)
    return name + colon + options


def _container(c, names, image):
    config = dict(c["Config"])
    host = dict(c["HostConfig"])
    short_id = c["Id"][:12]
    name = _name(c)
    if config.get("Hostname") == short_id:
        config["Hostname"] = "<the container ID's prefix>"
    shared = (host.get("NetworkMode") or "").removeprefix("container:")
    if shared != host.get("NetworkMode") and config.get("Hostname") == shared[:12]:
        config["Hostname"] = "<the ID's prefix of the container whose network it shares>"
    config["Labels"] = _without_compose(config.get("Labels"))
    env = [e for e in config.get("Env") or [] if not e.startswith("affinity:container==")]
    image_env = set((image.get("Config") or {}).get("Env") or [])
    config["Env"] = {"own, in order": [e for e in env if e not in image_env],
                     "as in the image": sorted(e for e in env if e in image_env)}
    config.pop("Volumes", None)
    for key in ("NetworkMode", "PidMode", "IpcMode"):
        if (host.get(key) or "").startswith("container:"):
            host[key] = "container:" + _named(host[key][len("container:"):], names)
    host["VolumesFrom"] = [_named(v, names).removesuffix(":rw")
                           for v in host.get("VolumesFrom") or []]
    if host.get("PublishAllPorts"):
        bindings = dict(host.get("PortBindings") or {})
        for port in config.get("ExposedPorts") or {}:
            bindings.setdefault(port, [{"HostIp": "", "HostPort": ""}])
        host["PortBindings"] = bindings
        host["PublishAllPorts"] = False
    if host.get("NetworkMode") == "default":
        host["NetworkMode"] = "bridge"
    if host.get("Isolation") == "":
        host["Isolation"] = "default"
    policy = dict(host.get("RestartPolicy") or {})
    if policy.get("Name") == "":
        policy["Name"] = "no"
    host["RestartPolicy"] = policy
    mounts = _mounts(c, host.pop("Binds", None), host.pop("Mounts", None), host.pop("Tmpfs", None))
    automatic = {(c["Config"].get("Labels") or {}).get(SERVICE), name, short_id,
                 c["Config"].get("Hostname")}
    networks = {}
    for net, endpoint in (c["NetworkSettings"].get("Networks") or {}).items():
        networks[net] = {
            "aliases": sorted(set(endpoint.get("Aliases") or []) - automatic),
            "ipam": {k: v for k, v in (endpoint.get("IPAMConfig") or {}).items() if v},
            "links": sorted(endpoint.get("Links") or []),
            "driver_opts": endpoint.get("DriverOpts") or {},
        }
    return {
        "name": name,
        "running": c["State"]["Running"],
        "config": _empty_as_null(config),
        "host": _empty_as_null(host),
        "mounts": mounts,
        "networks": networks,
    }


def _empty_as_null(settings):
    return {k: None if v in ([], {}) else v for k, v in settings.items()}


def _size(text):
    match = re.fullmatch(r"(\d+)([kmg]?)b?", text.lower())
    return int(match.group(1)) * SIZE_UNITS[match.group(2)] if match else text


def _tmpfs_options(text):
    """The options of a HostConfig.Tmpfs entry, with its size in bytes and its mode in octal."""
    options = {}
    for option in filter(None, (text or "").split(",")):
        key, _, value = option.partition("=")
        if key == "size":
            options["size"] = _size(value)
        elif key == "mode":
            options["mode"] = "%o" % int(value, 8)
        else:
            options[key] = value
    return options


def _mounts(c, binds, long_form, tmpfs):
    table = {}
    for m in c.get("Mounts") or []:
        if m["Type"] == "tmpfs":
            continue
        entry = {"type": m["Type"], "read_only": not m["RW"]}
        if m["Type"] == "volume":
            entry["source"] = "<anonymous>" if _anonymous_volume(m["Name"]) else m["Name"]
            entry["driver"] = m.get("Driver")
        else:
            entry["source"] = m["Source"]
            entry["propagation"] = m.get("Propagation") or ""
        table[m["Destination"]] = entry
    for bind in binds or []:
        parts = bind.split(":")
        if len(parts) >= 3 and parts[1] in table:
            table[parts[1]]["nocopy"] = "nocopy" in parts[2].split(",")
    for m in long_form or []:
        if m["Type"] == "tmpfs":
            options = m.get("TmpfsOptions") or {}
            entry = {"type": "tmpfs", "read_only": bool(m.get("ReadOnly"))}
            if options.get("SizeBytes"):
                entry["size"] = options["SizeBytes"]
            if options.get("Mode"):
                entry["mode"] = "%o" % options["Mode"]
            table[m["Target"]] = entry
        elif m["Target"] in table:
            table[m["Target"]]["nocopy"] = bool((m.get("VolumeOptions") or {}).get("NoCopy"))
    for target, text in (tmpfs or {}).items():
        options = _tmpfs_options(text)
        entry = {"type": "tmpfs", "read_only": options.pop("ro", None) is not None}
        options.pop("rw", None)
        entry.update(options)
        table[target] = entry
    for entry in table.values():
        if entry["type"] == "volume":
            entry.setdefault("nocopy", False)
    return table


def _assigned(config):
    """Whether an IPAM pool is what the engine picks by itself when none is asked for."""
    try:
        subnet = ipaddress.ip_network(config.get("Subnet", ""))
    except ValueError:
        return False
    gateway = config.get("Gateway")
    return (any(subnet.subnet_of(pool) for pool in DEFAULT_POOLS if pool.version == subnet.version)
            and gateway == str(subnet.network_address + 1)
            and not config.get("IPRange") and not config.get("AuxiliaryAddresses"))


def _network(n):
    ipam = n.get("IPAM") or {}
    return {
        "driver": n.get("Driver"),
        "scope": n.get("Scope"),
        "enable_ipv6": n.get("EnableIPv6"),
        "internal": n.get("Internal"),
        "attachable": n.get("Attachable"),
        "ingress": n.get("Ingress"),
        "config_only": n.get("ConfigOnly"),
        "config_from": (n.get("ConfigFrom") or {}).get("Network") or "",
        "options": n.get("Options") or {},
        "labels": _without_compose(n.get("Labels")),
        "ipam": {
            "driver": ipam.get("Driver"),
            "options": ipam.get("Options") or {},
            "config": ["<assigned by the engine>" if _assigned(c) else c
                       for c in ipam.get("Config") or []],
        },
    }


def _volume(v):
    return {"driver": v.get("Driver"), "options": v.get("Options") or {},
            "labels": _without_compose(v.get("Labels")), "scope": v.get("Scope")}


def differences(before, after, path=""):
    """Lines `PATH: VALUE -> VALUE`, one per leaf that differs; lists of differing length and
    mappings' keys are compared whole at their own path."""
    if isinstance(before, dict) and isinstance(after, dict):
        found = []
        for key in sorted(set(before) | set(after), key=str):
            where = "%s.%s" % (path, key) if path else str(key)
            if key not in after:
                found.append("%s: %s -> (missing)" % (where, _show(before[key])))
            elif key not in before:
                found.append("%s: (missing) -> %s" % (where, _show(after[key])))
            else:
                found.extend(differences(before[key], after[key], where))
        return found
    if isinstance(before, list) and isinstance(after, list) and len(before) == len(after) and \
            any(isinstance(x, (dict, list)) for x in before + after):
        found = []
        for i, (b, a) in enumerate(zip(before, after)):
            found.extend(differences(b, a, "%s[%d]" % (path, i)))
        return found
    return [] if before == after else ["%s: %s -> %s" % (path, _show(before), _show(after))]


def _show(value):
    return json.dumps(value, sort_keys=True, ensure_ascii=False)


def _changed(value):
    """Changed copies of one inspect value, each of the value's own type."""
    if isinstance(value, bool):
        return [not value]
    if isinstance(value, int):
        return [value + 1]
    if isinstance(value, str):
        return [value + "-changed"]
    if isinstance(value, dict):
        return [dict(value, **{"org.example.changed": "1"})]
    if isinstance(value, list):
        return [value + ["CHANGED=1"]] + ([value[1:]] if value else [])
    return ["changed"]


def _changes(raw):
    """(description, function that changes a copy of `raw`) for every setting the state keeps."""
    kept = [i for i, c in enumerate(raw["containers"])
            if (c["Config"].get("Labels") or {}).get(ONEOFF) != "True"]
    if not kept:
        return
    first = kept[0]

    def set_in(index, *path_and_value):
        *path, key, value = path_and_value

        def change(r):
            target = r["containers"][index]
            for part in path:
                target = target[part]
            target[key] = value
        return change

    # Every top-level setting of one container, but those read into the mount table.
    for section, skipped in (("Config", {"Volumes"}), ("HostConfig", {"Binds", "Mounts", "Tmpfs"})):
        for key, value in raw["containers"][first][section].items():
            if key not in skipped:
                for new in _changed(value):
                    yield ("%s.%s = %s" % (section, key, _show(new)),
                           set_in(first, section, key, new))
    yield "a container less", lambda r: r["containers"].pop(kept[-1])
    # The first container by ID may be one that is stopped (a sample project has one): its state
    # turns the other way.
    running = raw["containers"][first]["State"]["Running"]
    yield ("a container stopped" if running else "a container started",
           set_in(first, "State", "Running", not running))
    for index in kept:
        c = raw["containers"][index]
        name = _name(c)
        for m_index, m in enumerate(c.get("Mounts") or []):
            if m["Type"] == "tmpfs":  # read from HostConfig
                continue
            changes = [("RW", not m["RW"])]
            if m["Type"] == "volume":
                changes.append(("Name", m["Name"] + "-changed"))
            else:
                changes.append(("Source", m["Source"] + "-changed"))
                other = "rslave" if m["Propagation"] == "rshared" else "rshared"
                changes.append(("Propagation", other))
            for field, new in changes:
                yield ("Mounts[%d].%s of %s" % (m_index, field, name),
                       set_in(index, "Mounts", m_index, field, new))
        host = c["HostConfig"]
        for b_index, bind in enumerate(host.get("Binds") or []):
            if bind.endswith(":nocopy"):
                yield ("HostConfig.Binds[%d] of %s without nocopy" % (b_index, name),
                       set_in(index, "HostConfig", "Binds", b_index, bind[:-len(":nocopy")]))
        for m_index, m in enumerate(host.get("Mounts") or []):
            if m["Type"] == "tmpfs":
                size = (m.get("TmpfsOptions") or {}).get("SizeBytes") or 0
                yield ("HostConfig.Mounts[%d] of %s, size" % (m_index, name),
                       set_in(index, "HostConfig", "Mounts", m_index, "TmpfsOptions",
                              {"SizeBytes": size + 1}))
            elif m["Type"] == "volume":
                nocopy = (m.get("VolumeOptions") or {}).get("NoCopy")
                yield ("HostConfig.Mounts[%d] of %s, nocopy" % (m_index, name),
                       set_in(index, "HostConfig", "Mounts", m_index, "VolumeOptions",
                              {"NoCopy": not nocopy}))
        for target, options in (host.get("Tmpfs") or {}).items():
            yield ("HostConfig.Tmpfs[%s] of %s" % (target, name),
                   set_in(index, "HostConfig", "Tmpfs", target,
                          ",".join(filter(None, [options, "size=3m"]))))
        for net, endpoint in (c["NetworkSettings"].get("Networks") or {}).items():
            yield ("an alias on %s of %s" % (net, name),
                   set_in(index, "NetworkSettings", "Networks", net, "Aliases",
                          (endpoint.get("Aliases") or []) + ["changed"]))
            yield ("an address on %s of %s" % (net, name),
                   set_in(index, "NetworkSettings", "Networks", net, "IPAMConfig",
                          dict(endpoint.get("IPAMConfig") or {}, IPv4Address="10.99.0.99")))
    for kind, fields in (("networks", ("Options", "Labels", "Internal", "EnableIPv6", "IPAM")),
                         ("volumes", ("Options", "Labels", "Driver"))):
        for index, item in enumerate(raw[kind]):
            if ANONYMOUS.match(item["Name"]):
                continue
            for field in fields:
                if field == "IPAM":
                    ipam = item["IPAM"] or {}
                    pools = (ipam.get("Config") or []) + [{"Subnet": "10.99.0.0/24"}]
                    new = dict(ipam, Config=pools)
                else:
                    new = _changed(item[field])[0]

                def change(r, kind=kind, index=index, field=field, new=new):
                    r[kind][index][field] = new
                yield "%s %s's %s" % (kind, item["Name"], field), change


def blind_spots(raw):
    before = state(raw)
    missed = []
    for description, change in _changes(raw):
        changed = copy.deepcopy(raw)
        change(changed)
        if not differences(before, state(changed)):
            missed.append(description)
    return missed
