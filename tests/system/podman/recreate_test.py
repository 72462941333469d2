#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Recreate mode's round trip on podman, as its users drive compose: the fixture's private rootful
podman and its API service; docker-compose 1.29.2 brings a sample project
(tests/data/podman-shop/compose.yml, tests/data/podman-lab/compose.yml) up through the socket; `recompose -full` exports it through
the docker client on the socket and through a `docker` that runs podman; `down -v`; `up -d` from
the file. Every setting that podman shows must be as before, both clients must write the same
file, and a second export the same bytes.

Usage: recreate_test.py PROGRAM STATE_DIR [unittest options], after
`tests/lib/engine-fixture start-podman STATE_DIR`; CTest's fixture does both (ctest -L podman).
PODMAN_TEST_KEEP=DIR keeps the files written in DIR.
"""

import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree

import ipaddress  # noqa: E402
import json  # noqa: E402
import os  # noqa: E402
import re  # noqa: E402
import shutil  # noqa: E402
import subprocess  # noqa: E402
import tempfile  # noqa: E402
import time  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "engine"))
import engine_case  # noqa: E402
from cli_test import PODMAN_NOISE, PODMAN_NOTES  # noqa: E402
from engine_case import Failed, run  # noqa: E402

FIXTURE = os.path.join(HERE, "..", "..", "lib", "engine-fixture")
DATA = os.path.join(HERE, "..", "..", "data")
COMPOSE = "/usr/bin/docker-compose"
IMAGE = "e2e/busybox:1.36"
ANONYMOUS = re.compile(r"\b[0-9a-f]{64}\b")
# compose's labels that name the file or its hash, which a file written elsewhere changes.
FILE_LABELS = ("com.docker.compose.config-hash", "com.docker.compose.project.config_files",
               "com.docker.compose.project.working_dir")
# What each `up` makes afresh.
CONFIG_DROPPED = ("Hostname",)
HOSTCONFIG_DROPPED = ("ContainerIDFile",)
ENDPOINT_DROPPED = ("EndpointID", "IPAddress", "MacAddress", "GlobalIPv6Address")
# podman's default address pools (containers.conf's default_subnet_pools), split into /24s.
PODMAN_POOLS = [ipaddress.ip_network(pool) for pool in (
    "10.89.0.0/16", "10.90.0.0/15", "10.92.0.0/14", "10.96.0.0/11", "10.128.0.0/9")]


def assigned_subnet(network):
    """Whether podman took the network's subnets from its pools, as for a network that asks for
    none: each `up` may give it another block, the more so beside another project."""
    pools = (network.get("IPAM") or {}).get("Config") or []
    return bool(pools) and all(
        ipaddress.ip_network(pool["Subnet"]).prefixlen == 24
        and any(ipaddress.ip_network(pool["Subnet"]).subnet_of(base) for base in PODMAN_POOLS)
        and pool.get("Gateway") == str(next(ipaddress.ip_network(pool["Subnet"]).hosts()))
        for pool in pools)


def anonymous(text):
    return ANONYMOUS.sub("<anonymous>", text)


def container_state(c):
    """The settings that podman shows of one container, less what each `up` makes anew: IDs,
    times, assigned addresses, anonymous volumes' names, the files' labels. The environment is
    compared as a set, since podman keeps an order of its own."""
    config = {k: v for k, v in c["Config"].items() if k not in CONFIG_DROPPED}
    short_id = c["Id"][:12]
    config["Env"] = sorted(e for e in config.get("Env") or [] if e != "HOSTNAME=" + short_id)
    config["Labels"] = {k: v for k, v in (config.get("Labels") or {}).items()
                        if k not in FILE_LABELS}
    if c["Config"].get("Hostname") != short_id:
        config["Hostname"] = c["Config"].get("Hostname")
    host = {k: v for k, v in c["HostConfig"].items() if k not in HOSTCONFIG_DROPPED}
    host["Binds"] = sorted(anonymous(b) for b in host.get("Binds") or [])
    mounts = sorted((dict(m, Name=anonymous(m.get("Name", "")), Source=anonymous(m["Source"]))
                     for m in c["Mounts"]), key=lambda m: m["Destination"])
    networks = {}
    for name, endpoint in (c["NetworkSettings"].get("Networks") or {}).items():
        kept = {k: v for k, v in endpoint.items() if k not in ENDPOINT_DROPPED}
        kept["Aliases"] = sorted(set(a for a in endpoint.get("Aliases") or [] if a != short_id))
        networks[name] = kept
    return {"Name": c["Name"], "Image": c["Image"], "Config": config, "HostConfig": host,
            "Mounts": mounts, "Networks": networks, "Running": c["State"]["Running"]}


def differences(before, after, where=""):
    """One line per place where two states differ."""
    if isinstance(before, dict) and isinstance(after, dict):
        lines = []
        for key in sorted(set(before) | set(after)):
            lines += differences(before.get(key), after.get(key), "%s.%s" % (where, key))
        return lines
    return [] if before == after else ["%s: %r, then %r" % (where, before, after)]


class RoundTrip(engine_case.EngineCase):
    """One sample's round trip; each subclass names its sample. Each runs podman's API service of
    its own, on the fixture's podman."""

    PROJECT = ""
    CONTAINERS = 0
    NETWORKS = ()
    VOLUMES = ()
    # (container, path into its state, value): what the sample sets, which the state must see.
    SEEN = ()
    # Services to remove before `down`: podman refuses to remove a container that another one's
    # network mode or volumes_from depends on, which docker-compose's parallel removal may try.
    DEPENDENT = ()

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        os.umask(0o022)
        cls.work = tempfile.mkdtemp(prefix="roundtrip-%s-" % cls.PROJECT)
        cls.socket = os.path.join(cls.work, "api.sock")
        cls.service_log = open(os.path.join(cls.work, "service.log"), "wb")
        # The shim enters podman's namespaces; the service ends with them at the latest.
        cls.service = subprocess.Popen(
            [os.path.join(cls.engine.bin, "podman"), "system", "service", "--time=0",
             "unix://" + cls.socket], env=cls.engine.env(), stdin=subprocess.DEVNULL,
            stdout=cls.service_log, stderr=subprocess.STDOUT)
        cls.client_env = dict(DOCKER_HOST="unix://" + cls.socket)
        cls.client_bin = os.path.join(cls.work, "client")
        os.makedirs(cls.client_bin)
        os.symlink(engine_case.DEBIAN_CLIENT, os.path.join(cls.client_bin, "docker"))
        deadline = time.monotonic() + 60
        while run([engine_case.DEBIAN_CLIENT, "version"], cls.env(), check=False).returncode != 0:
            if cls.service.poll() is not None or time.monotonic() > deadline:
                raise Failed("podman's API service did not answer: see %s" % cls.service_log.name)
            time.sleep(0.2)
        run([FIXTURE, "import", engine_case.STATE_DIR, IMAGE], os.environ)
        cls.project = os.path.join(cls.work, "project")
        for folder in ("site", "conf"):
            os.makedirs(os.path.join(cls.project, folder))
        shutil.copy(os.path.join(DATA, "podman-" + cls.PROJECT, "compose.yml"), cls.project)
        cls.compose("compose.yml", "up", "-d")

    @classmethod
    def tearDownClass(cls):
        keep = os.environ.get("PODMAN_TEST_KEEP")
        if keep and getattr(cls, "project", None):
            os.makedirs(os.path.join(keep, cls.PROJECT), exist_ok=True)
            for name in os.listdir(cls.project):
                if name.endswith(".yml"):
                    shutil.copy(os.path.join(cls.project, name), os.path.join(keep, cls.PROJECT))
        if getattr(cls, "service", None):
            cls.down("compose.yml", check=False)
            # The shim's nsenter waits for podman, its child in podman's PID namespace.
            try:
                with open("/proc/%d/task/%d/children" % (cls.service.pid, cls.service.pid)) as f:
                    for child in f.read().split():
                        os.kill(int(child), 15)
            except OSError:
                pass
            cls.service.wait(timeout=60)
            cls.service_log.close()
        super().tearDownClass()

    @classmethod
    def env(cls, client_dir=None, **extra):
        """The engine's environment, with the docker client pointed at this API service."""
        return cls.engine.env(client_dir, **cls.client_env, **extra)

    @classmethod
    def compose(cls, file, *args, check=True):
        return run([COMPOSE, "--no-ansi", "-p", cls.PROJECT, "-f", file, *args],
                   cls.env(cls.client_bin, HOME=cls.work), cwd=cls.project, check=check)

    @classmethod
    def down(cls, file, check=True):
        if cls.DEPENDENT:
            cls.compose(file, "rm", "-s", "-f", *cls.DEPENDENT, check=check)
        cls.compose(file, "down", "-v", check=check)

    def set_search_path(self, environment, path):
        environment.clear()
        environment.update(self.env(path))

    def state(self):
        """The project as the docker client on the socket shows it."""
        docker = [engine_case.DEBIAN_CLIENT]
        env = self.env()
        ids = run(docker + ["ps", "-a", "-q", "--filter", "label=com.docker.compose.project="
                            + self.PROJECT], env).stdout.decode().split()
        self.assertEqual(len(ids), self.CONTAINERS, "the sample's containers")
        containers = json.loads(run(docker + ["inspect", *ids], env).stdout)
        states = json.dumps({c["Name"].lstrip("/"): container_state(c) for c in containers})
        # A container that names another names it by an ID, which each `up` makes anew.
        for c in containers:
            states = states.replace(c["Id"], "<%s>" % c["Name"].lstrip("/"))
        # So does its short ID, an alias of its endpoints that a container on its network shows.
        for c in containers:
            states = states.replace(c["Id"][:12], "<%s>" % c["Name"].lstrip("/"))
        networks = json.loads(run(docker + ["network", "inspect", *self.NETWORKS], env).stdout)
        volumes = json.loads(run(docker + ["volume", "inspect", *self.VOLUMES], env).stdout)
        assigned = {n["Name"] for n in networks if assigned_subnet(n)}
        states = json.loads(states)
        for container in states.values():
            for name, endpoint in container["Networks"].items():
                endpoint["Aliases"].sort()
                if name in assigned:
                    del endpoint["Gateway"]
        return {"containers": states,
                "networks": {n["Name"]: {k: ("<assigned>" if k == "IPAM" and n["Name"] in assigned
                                             else v)
                                         for k, v in n.items()
                                         if k not in ("Id", "Created", "Containers")}
                             for n in networks},
                "volumes": {v["Name"]: {k: v for k, v in v.items() if k != "CreatedAt"}
                            for v in volumes}}

    def export(self, name, client_dir):
        result = self.run_program(["-full", "-s", self.PROJECT, "-o", name],
                                  client_dir=client_dir, cwd=self.project)
        return self.assertExported(result, self.PROJECT.encode(), name.encode(),
                                   cwd=self.project, notes=self.NOTES)

    def test_the_file_brings_back_what_podman_shows(self):
        before = self.state()
        for name, path, value in self.SEEN:
            found = before["volumes" if name in self.VOLUMES else
                           "networks" if name in self.NETWORKS else "containers"][name]
            for key in path:
                found = found[key]
            self.assertEqual(found, value, (name, path))
        through_socket = self.export("api.yml", self.client_bin)
        through_podman = self.export("podman.yml", self.engine.bin)
        self.assertEqual(through_socket, through_podman,
                         "the docker client on the socket and podman's own differ")
        for noise in PODMAN_NOISE:
            self.assertNotIn(noise, through_socket)
        self.down("compose.yml")
        self.compose("api.yml", "up", "-d")
        after = self.state()
        self.assertEqual(differences(before, after), [], "the state differs after up from the file")
        self.assertEqual(self.export("again.yml", self.client_bin), through_socket,
                         "a second export differs")
        print("podman round trip of %s: %d bytes, the same through both clients and again"
              % (self.PROJECT, len(through_socket)), file=sys.stderr)


class PodmanShopRoundTrip(RoundTrip):
    PROJECT = "shop"
    CONTAINERS = 4
    NETWORKS = ("shop_front", "shop_back")
    VOLUMES = ("shop_data",)
    NOTES = PODMAN_NOTES
    SEEN = (("shop_web_1", ("HostConfig", "NanoCpus"), 500000000),
            ("shop_web_1", ("HostConfig", "PidsLimit"), 100),
            ("shop_web_1", ("HostConfig", "PortBindings", "80/tcp"),
             [{"HostIp": "", "HostPort": "8080"}]),
            ("shop_web_1", ("Networks", "shop_front", "Aliases"), ["shop.local", "web", "www"]),
            ("shop_web_1", ("Config", "Hostname"), "webhost"),
            ("shop_web_1", ("Config", "StopSignal"), "2"),
            ("shop_data", ("Labels", "org.example.vol"), "data"),
            ("shop_front", ("IPAM", "Config", 0, "Subnet"), "172.28.5.0/24"),
            ("shop_back", ("Internal",), True))


class PodmanLabRoundTrip(RoundTrip):
    PROJECT = "lab"
    CONTAINERS = 4
    NETWORKS = ("lab_default",)
    VOLUMES = ("lab_cache",)
    NOTES = PODMAN_NOTES
    DEPENDENT = ("sidecar",)
    SEEN = (("lab_app_1", ("HostConfig", "CpuShares"), 512),
            ("lab_app_1", ("HostConfig", "MemorySwap"), 512 * 1024 * 1024),
            ("lab_app_1", ("HostConfig", "PortBindings", "9101/tcp"),
             [{"HostIp": "", "HostPort": "9101"}]),
            ("lab_app_1", ("Config", "User"), "1000"),
            ("lab_sidecar_1", ("HostConfig", "VolumesFrom"), ["<lab_app_1>:ro"]),
            ("lab_sidecar_1", ("HostConfig", "NetworkMode"), "container:<lab_app_1>"),
            ("lab_isolated_1", ("HostConfig", "Privileged"), True))


if __name__ == "__main__":
    engine_case.main()
