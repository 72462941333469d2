#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Containers started by hand, exported by name, on a real engine: `docker run` makes containers
that together use every network form that an export by name writes (the default bridge with a
legacy link, a user network with a static address and an alias and an IP range, the host's
network, another container's network, IPC and PID namespaces, its volumes) and much of the rest
of the key table, `-P`, and what no key takes (`--rm`, `--cpuset-mems`, the default bridge beside
a user network), each of which its note must name; `recompose -full NAME...` exports them through
each docker client here; they are removed (`docker rm -f`, which keeps the networks and volumes); `docker-compose up -d` brings them
back from the file under any project name; the state that compose_state.py reads must not differ,
names included, but for what the notes said is lost; and a second export, of the recreated containers, gives the same file.

Usage: containers_test.py PROGRAM STATE_DIR [unittest options], after
`tests/lib/engine-fixture start STATE_DIR`; CTest's fixture does both (ctest -L engine).
CONTAINERS_TEST_KEEP=DIR keeps the files, inspections and states in DIR.
"""

import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree

import json  # noqa: E402
import os  # noqa: E402

import compose_state  # noqa: E402
import engine_case  # noqa: E402
from engine_case import Failed, run, text  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "..", "..", "lib", "engine-fixture")
IMAGE_CONTEXT = os.path.join(HERE, "recreate", "image")
COMPOSE = "/usr/bin/docker-compose"
IMAGE = "byname/app:1"
NETWORK = "byname-net"
VOLUME = "byname-data"
# The project that `up` is given: nothing in the file depends on it.
PROJECT = "anyname"


class ContainersTest(engine_case.EngineCase):
    # name, then the arguments of `docker run` between the name and the image, then the command.
    CONTAINERS = [
        ("byname-db", ["--ipc", "shareable", "-v", VOLUME + ":/var/lib/db",
                       "-e", "PRICE=$5", "-e", "NOTE=a $HOME b", "--restart", "unless-stopped",
                       "--health-cmd", "test -d /var/lib/db", "--health-interval", "7s",
                       "--health-retries", "3", "--log-opt", "max-size=1m",
                       "--log-opt", "max-file=2"], []),
        ("byname-web", ["--link", "byname-db:database", "-p", "127.0.0.1:18080:8080",
                        "--memory", "64m", "--cpus", "0.5", "--pids-limit", "50",
                        "--ulimit", "nofile=1024:2048", "--tmpfs", "/run/cache:size=1m",
                        "-v", "{conf}:/srv/conf:ro", "--label", "org.example.role=web"], []),
        ("byname-api", ["--network", NETWORK, "--ip", "10.123.0.10", "--network-alias", "api",
                        "--hostname", "apihost", "--cap-add", "NET_ADMIN",
                        "-e", "TOKEN=a$b"], []),
        # One long-form mount a container: docker-compose 1.29.2 gives several of them back in
        # an order of its own, which a second export would show.
        ("byname-worker", ["--network", NETWORK, "--user", "0:0", "--workdir", "/tmp",
                           "--stop-signal", "SIGUSR1", "--entrypoint", "sh",
                           "--mount", "type=bind,src={conf},dst=/conf,readonly,"
                                      "bind-propagation=rprivate"],
         ["-c", "trap 'exit 0' USR1; sleep 86400 & wait"]),
        ("byname-host", ["--network", "host", "--read-only", "--init"], []),
        ("byname-side", ["--network", "container:byname-api", "--pid", "container:byname-api",
                         "--ipc", "container:byname-db", "--volumes-from", "byname-db",
                         "--restart", "on-failure:2"], []),
        # Much of the rest of the key table, on a network that asked for no subnet. The host ports
        # are none that the recreate tests, on the same engine, publish.
        ("byname-full", ["--network", NETWORK + "-plain", "--hostname", "fullhost",
                         "--domainname", "example.org", "-t", "-i",
                         "-e", "MULTI=line1\nline2", "-e", "APP_MODE=production",
                         "--label", 'org.example.note=quote " and \\ backslash',
                         "-p", "18081:80", "-p", "127.0.0.1:19000-19001:9000-9001/udp",
                         "-p", "53",
                         "--expose", "7000", "-v", "/anon",
                         "--mount", "type=volume,src=" + VOLUME + ",dst=/vtmp,volume-nocopy",
                         "--mount", "type=tmpfs,dst=/scratch,tmpfs-size=1048576,tmpfs-mode=1770",
                         "--tmpfs", "/run/app:rw,size=65536k,mode=1777",
                         "--health-cmd", "test -e /tmp || exit 1", "--health-interval", "15s",
                         "--health-timeout", "3s", "--health-start-period", "5s",
                         "--ulimit", "nproc=512", "--device", "/dev/null:/dev/mynull:rwm",
                         "--device-cgroup-rule", "c 1:3 mr", "--memory", "64m",
                         "--memory-reservation", "32m", "--memory-swap", "192m",
                         "--cpuset-cpus", "0", "--cpu-shares", "512", "--oom-score-adj", "100",
                         "--shm-size", "32m", "--sysctl", "net.core.somaxconn=1024",
                         "--cap-drop", "MKNOD", "--security-opt", "no-new-privileges",
                         "--dns", "1.1.1.1", "--dns-search", "example.org", "--dns-opt", "ndots:2",
                         "--add-host", "db.example:10.0.0.5", "--group-add", "10",
                         "--stop-timeout", "20", "--mac-address", "02:42:ac:11:00:99"], []),
        # Every port that the image exposes, and one more, published on ports the engine picks.
        ("byname-pub", ["-P", "--expose", "7100"], []),
        # What no key of docker-compose 1.29.2 takes, each said in a note.
        ("byname-temp", ["--rm", "--cpuset-mems", "0"], []),
        ("byname-both", [], []),
    ]
    NAMES = [name for name, _, _ in CONTAINERS]
    # Connected after their start, beside the network they started on.
    CONNECTED = [("byname-both", NETWORK)]
    NOTES = (b"Note: container byname-temp: --rm did not come back, as compose has no key for it: "
             b"the recreated containers stay when they stop\n"
             b"Note: container byname-temp: --cpuset-mems 0 did not come back, as docker-compose "
             b"1.29.2 has no key for it\n"
             b"Note: container byname-both: on the default bridge and on network byname-net, it "
             b"comes back on the bridge alone: compose cannot give a service both\n")

    @staticmethod
    def lost(state):
        """The state less what the notes say does not come back."""
        temp = state["services"]["byname-temp"]["settings"][0]["host"]
        temp["AutoRemove"] = False
        temp["CpusetMems"] = ""
        del state["services"]["byname-both"]["settings"][0]["networks"][NETWORK]
        return state

    def setUp(self):
        super().setUp()
        self.keep = os.environ.get("CONTAINERS_TEST_KEEP")
        self.conf = self.path_in("conf")
        os.makedirs(self.conf)

    def docker(self, *args, check=True):
        return self.engine.docker(*args, check=check)

    def compose(self, path, *args, check=True):
        return run([COMPOSE, "--ansi", "never", "-p", PROJECT, "-f", path, *args],
                   self.engine.env(home=self.dir), cwd=os.path.dirname(path), check=check)

    def save(self, name, data):
        if not self.keep:
            return
        os.makedirs(self.keep, exist_ok=True)
        with open(os.path.join(self.keep, name), "w", encoding="utf-8") as file:
            file.write(data if isinstance(data, str) else
                       json.dumps(data, indent=1, sort_keys=True, ensure_ascii=False))

    def start(self):
        base = "byname/busybox:base"
        run([FIXTURE, "import", engine_case.STATE_DIR, base], os.environ)
        run([os.path.join(self.engine.bin, "docker"), "build", "-q", "-t", IMAGE,
             "--build-arg", "BASE=" + base, IMAGE_CONTEXT], self.engine.env(DOCKER_BUILDKIT="1"))
        self.docker("network", "create", "--subnet", "10.123.0.0/24", "--ip-range",
                    "10.123.0.128/25", "--label", "org.example.net=byname", NETWORK)
        self.docker("network", "create", NETWORK + "-plain")
        self.docker("volume", "create", VOLUME)
        for name, options, command in self.CONTAINERS:
            options = [option.replace("{conf}", self.conf) for option in options]
            self.docker("run", "-d", "--name", name, *options, IMAGE, *command)
        for name, network in self.CONNECTED:
            self.docker("network", "connect", network, name)

    def remove(self):
        self.docker("rm", "-f", *self.NAMES, check=False)
        self.docker("network", "rm", NETWORK, NETWORK + "-plain", check=False)
        self.docker("volume", "rm", VOLUME, check=False)

    def export(self, phase, notes):
        """The file that `recompose -full NAME...` writes, the same through each client, with
        `notes` on standard error."""
        contents = {}
        if not hasattr(self, "client_dirs"):
            self.client_dirs = self.clients()
        for version, folder in self.client_dirs:
            path = self.path_in("%s-docker-%s.yml" % (phase, version))
            result = self.run_program(["-full", "-o", path, *self.NAMES], client_dir=folder)
            self.assertEqual((result.stdout, result.stderr, result.code), (
                b"docker-compose.yml generated successfully for containers " +
                b", ".join(b"'%s'" % n.encode() for n in self.NAMES) + b" in " + path.encode() +
                b"\n", notes, 0))
            with open(path, encoding="utf-8") as file:
                content = file.read()
            self.save(os.path.basename(path), content)
            contents.setdefault(content, []).append(version)
        self.assertEqual(len(contents), 1, "the clients' files differ: %s" % list(contents.values()))
        return path, next(iter(contents))

    def test_round_trip(self):
        self.addCleanup(self.remove)
        self.start()
        raw = compose_state.gather_containers(self.docker, self.NAMES)
        before = compose_state.state(raw)
        self.save("inspected-original.json", raw)
        self.save("state-original.json", before)
        self.assertEqual(compose_state.blind_spots(raw), [], "changes that the state does not see")

        path, content = self.export("exported", self.NOTES)
        config = self.compose(path, "config", "-q", check=False)
        self.assertEqual((config.returncode, text(config.stderr)), (0, ""),
                         "docker-compose -f %s config -q" % path)
        self.docker("rm", "-f", *self.NAMES)
        self.addCleanup(self.compose, path, "down", check=False)
        up = self.compose(path, "up", "-d", check=False)
        self.save("up.log", text(up.stdout + up.stderr))
        if up.returncode != 0:
            raise Failed("up -d from %s: exit status %d\n%s\nthe file:\n%s"
                         % (path, up.returncode, text(up.stderr), content))
        after = compose_state.state(compose_state.gather_containers(self.docker, self.NAMES))
        self.save("state-recreated.json", after)
        self.assertEqual(compose_state.differences(self.lost(before), after), [],
                         "the state differs (before -> after); the file:\n" + content)

        # What did not come back is gone from the recreated containers, and so are its notes.
        _, again = self.export("again", b"")
        self.assertEqual(again, content, "the recreated containers' export")


if __name__ == "__main__":
    engine_case.main()
