#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""The whole host in one run, on real engines: compose projects (one stopped, one with a fixed
address on a pinned subnet, one on another's network as external) and containers started by hand
(on the default bridge, on a network made by hand with a pinned subnet, on a volume made by
hand); `recompose -full -all -o DIR` through each docker client here gives one folder; on a
second, empty engine (with the images loaded), the folder's restore.sh brings it all back, with no
difference in the state that compose_state.py reads, names included; and a capture there gives
the same folder, byte for byte.

Usage: host_test.py PROGRAM STATE_DIR [unittest options], after
`tests/lib/engine-fixture start STATE_DIR` and the same for the target engine, whose state is the
folder engine_host_target-state beside STATE_DIR; CTest's fixtures do both (ctest -L engine).
HOST_TEST_KEEP=DIR keeps both folders and states in DIR.
"""

import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree

import json  # noqa: E402
import os  # noqa: E402
import shutil  # noqa: E402

import compose_state  # noqa: E402
import engine_case  # noqa: E402
from checks import files_in  # noqa: E402
from engine_case import Failed, run, text  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "..", "..", "lib", "engine-fixture")
IMAGE_CONTEXT = os.path.join(HERE, "recreate", "image")
COMPOSE = "/usr/bin/docker-compose"
BASE = "host/busybox:base"
IMAGE = "host/app:1"

PROJECTS = {
    # A fixed address on a pinned subnet, and a named volume of its own.
    "omega": """\
services:
  web:
    image: host/app:1
    networks:
      front:
        ipv4_address: 10.125.0.10
    volumes:
    - data:/var/lib/data
networks:
  front:
    ipam:
      config:
      - subnet: 10.125.0.0/24
volumes:
  data: {}
""",
    # On omega's network, which it takes as given.
    "beta": """\
services:
  api:
    image: host/app:1
    environment:
      ROLE: api
    networks:
    - shared
networks:
  shared:
    external: true
    name: omega_front
""",
    # Stopped once up.
    "gamma": """\
services:
  idle:
    image: host/app:1
    restart: unless-stopped
""",
}
HAND_NETWORK = "hand-net"
HAND_VOLUME = "hand-vol"
# name, then the arguments of `docker run` between the name and the image.
BY_HAND = [
    ("hand-bridge", ["-e", "WHERE=bridge"]),
    ("hand-pinned", ["--network", HAND_NETWORK, "--ip", "10.126.0.20"]),
    ("hand-volume", ["-v", HAND_VOLUME + ":/store", "--restart", "always"]),
]
HAND_NAMES = [name for name, _ in BY_HAND]


class HostRoundTripTest(engine_case.EngineCase):
    def setUp(self):
        super().setUp()
        self.keep = os.environ.get("HOST_TEST_KEEP")
        target_dir = os.path.join(os.path.dirname(engine_case.STATE_DIR),
                                  "engine_host_target-state")
        target_state = engine_case.read_state(target_dir)
        if "ENGINE_BIN" not in target_state:
            raise Failed("no target engine in %s: run the test through CTest" % target_dir)
        self.target = engine_case.Engine(target_state)

    def compose(self, engine, project, path, *args):
        return run([COMPOSE, "--ansi", "never", "-p", project, "-f", path, *args],
                   engine.env(home=self.dir), cwd=os.path.dirname(path))

    def start(self):
        run([FIXTURE, "import", engine_case.STATE_DIR, BASE], os.environ)
        run([os.path.join(self.engine.bin, "docker"), "build", "-q", "-t", IMAGE,
             "--build-arg", "BASE=" + BASE, IMAGE_CONTEXT], self.engine.env(DOCKER_BUILDKIT="1"))
        for project, content in PROJECTS.items():  # omega's network before beta
            folder = self.path_in("projects", project)
            os.makedirs(folder)
            path = os.path.join(folder, "compose.yml")
            with open(path, "w", encoding="utf-8") as file:
                file.write(content)
            self.compose(self.engine, project, path, "up", "-d")
        self.compose(self.engine, "gamma", self.path_in("projects", "gamma", "compose.yml"), "stop")
        docker = self.engine.docker
        docker("network", "create", "--subnet", "10.126.0.0/24", "--label", "org.example.by=hand",
               HAND_NETWORK)
        docker("volume", "create", "--label", "org.example.by=hand", HAND_VOLUME)
        for name, options in BY_HAND:
            docker("run", "-d", "--name", name, *options, IMAGE)
        # The images come to the new host as a registry or `docker load` brings them.
        self.target.docker("load", input=docker("save", IMAGE, BASE))

    def states(self, engine):
        """The state of each project and of the containers made by hand, by name."""
        docker = engine.docker
        states = {project: compose_state.state(compose_state.gather(docker, project))
                  for project in PROJECTS}
        states["by hand"] = compose_state.state(compose_state.gather_containers(
            docker, HAND_NAMES, [HAND_NETWORK], [HAND_VOLUME]))
        return states

    def capture(self, folder, client_dir=None, projects=3, containers=3):
        """The folder that a capture of self.engine writes."""
        result = self.run_program(["-full", "-all", "-o", folder], client_dir=client_dir)
        self.assertEqual(result.code, 0, text(result.stderr))
        self.assertEqual(result.stdout, b"Captured %d compose projects, 0 swarm stacks and %d "
                         b"containers in %s/\n" % (projects, containers, folder.encode()))
        return files_in(folder, ignore=())

    def save(self, name, data):
        if self.keep:
            os.makedirs(self.keep, exist_ok=True)
            with open(os.path.join(self.keep, name), "w", encoding="utf-8") as file:
                json.dump(data, file, indent=1, sort_keys=True)

    def test_restore_on_an_empty_engine(self):
        self.start()
        before = self.states(self.engine)
        self.save("state-original.json", before)

        folders = {}
        for version, client in self.clients():
            folder = self.path_in("captured-%s" % version)
            folders[version] = self.capture(folder, client)
        self.assertEqual(len({json.dumps({k: v.decode() for k, v in f.items()}, sort_keys=True)
                              for f in folders.values()}), 1, "the clients' folders differ")
        files = next(iter(folders.values()))
        self.assertEqual(sorted(files), [".recompose-files", "beta/compose.yml",
                                         "gamma/compose.yml", "loose/compose.yml",
                                         "omega/compose.yml", "restore.sh"])
        if self.keep:
            shutil.copytree(folder, os.path.join(self.keep, "captured"), dirs_exist_ok=True)

        # The new host: the restore script alone, with this engine's client and compose.
        restore = run(["sh", os.path.join(folder, "restore.sh")],
                      self.target.env(home=self.dir, COMPOSE=COMPOSE + " --ansi never"),
                      check=False)
        if restore.returncode != 0:
            raise Failed("restore.sh: exit status %d\n%s%s\nthe script:\n%s" % (
                restore.returncode, text(restore.stdout), text(restore.stderr),
                files["restore.sh"].decode()))
        after = self.states(self.target)
        self.save("state-restored.json", after)
        for key in before:
            self.assertEqual(compose_state.differences(before[key], after[key]), [],
                             "%s: the state differs (before -> after)" % key)

        # A capture of the new host: the same folder, the loose containers now the project that
        # the restore made of them.
        engine, self.engine = self.engine, self.target
        try:
            again = self.capture(self.path_in("again"), projects=4, containers=0)
        finally:
            self.engine = engine
        if self.keep:
            shutil.copytree(self.path_in("again"), os.path.join(self.keep, "again"),
                            dirs_exist_ok=True)
        for path in files:
            self.assertEqual(again.get(path, b"").decode(), files[path].decode(), path)
        self.assertEqual(sorted(again), sorted(files))


if __name__ == "__main__":
    engine_case.main()
