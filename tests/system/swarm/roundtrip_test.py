# SPDX-License-Identifier: Apache-2.0
"""The swarm round trip, on the two-node swarm of the CTest fixture tests/system/swarm/swarm-fixture:
a stack that covers every key of the stack file, spread over both nodes by placement
constraints, exported with -full on the manager, removed, deployed again from the file, and
compared definition by definition. Run as
  roundtrip_test.py PROGRAM STATE_DIR [unittest options]
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "engine")]
import engine_case  # noqa: E402
import cli_test  # noqa: E402  (on the search path that engine_case sets)
import judges  # noqa: E402
import swarm_state  # noqa: E402
# What the engine fixture's tests use alike.
from engine_case import DEBIAN_CLIENT, OTHER_CLIENTS  # noqa: E402

STACK_FILE = os.path.join(HERE, "recreate.yml")
TIMEOUT = 60
MINIMAL = ('version: "3.8"\nservices:\n  app:\n    image: swarm/busybox:1.36\n')


class Node:
    """One node of the fixture's swarm, reached through a client of choice."""

    def __init__(self, name, home):
        self.name = name
        self.home = home
        self.id = engine_case.STATE[name + "_ID"]

    def env(self, client=None):
        folder = engine_case.STATE[self.name + "_BIN"]
        if client:
            folder = os.path.join(self.home, "client-" + self.name + "-" + client.replace("/", "_"))
            if not os.path.isdir(folder):
                os.makedirs(folder)
                os.symlink(client, os.path.join(folder, "docker"))
        return {"PATH": folder + ":/usr/sbin:/usr/bin:/sbin:/bin",
                "DOCKER_HOST": engine_case.STATE[self.name + "_DOCKER_HOST"],
                "DOCKER_CONFIG": engine_case.STATE[self.name + "_DOCKER_CONFIG"],
                "HOME": self.home, "LANG": "C.UTF-8"}

    def docker(self, *args, client=None, input=None):
        process = subprocess.run(["docker", *args], env=self.env(client), input=input,
                                 capture_output=True, timeout=TIMEOUT)
        if process.returncode != 0:
            raise AssertionError("%s: docker %s: exit status %d\n%s" % (
                self.name, " ".join(args), process.returncode, process.stderr.decode()))
        return process.stdout.decode()

    def recompose(self, *args, cwd, client=None):
        return subprocess.run([cli_test.PROGRAM, *args], env=self.env(client), cwd=cwd,
                              capture_output=True, timeout=TIMEOUT)


def wait_for(what, condition):
    start = deadline = time.monotonic()
    deadline += TIMEOUT
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("not within %ds: %s" % (TIMEOUT, what))
        time.sleep(0.2)
    if os.environ.get("SWARM_TEST_TIMES"):
        print("%.1fs: %s" % (time.monotonic() - start, what), file=sys.stderr)


class SwarmRoundTripTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="roundtrip.", dir=engine_case.STATE["WORK"])
        cls.manager = Node("MANAGER", cls.work)
        cls.worker = Node("WORKER", cls.work)
        # What the stack names from outside: `docker stack rm` would delete secrets and configs
        # that the stack made itself.
        cls.manager.docker("secret", "create", "api-token", "-", input=b"secret\n")
        cls.manager.docker("config", "create", "app-settings", "-", input=b"settings\n")
        cls.manager.docker("network", "create", "--driver", "overlay", "--attachable",
                           "shared-net")

    @classmethod
    def tearDownClass(cls):
        # What an earlier failure left would stand in the way of the next run on this swarm.
        for args in (["stack", "rm", "mesh", "minimal"], ["secret", "rm", "api-token"],
                     ["config", "rm", "app-settings"], ["network", "rm", "shared-net"]):
            subprocess.run(["docker", *args], env=cls.manager.env(), capture_output=True,
                           timeout=TIMEOUT)

    def clients(self):
        found = [DEBIAN_CLIENT]
        for path in OTHER_CLIENTS:
            if os.path.isfile(path) and os.path.realpath(path) != os.path.realpath(DEBIAN_CLIENT):
                found.append(path)
        return found

    def deploy(self, stack, path, client=None):
        self.manager.docker("stack", "deploy", "--resolve-image", "never", "-c", path, stack,
                            client=client)

    def remove(self, stack):
        self.manager.docker("stack", "rm", stack)
        label = "label=com.docker.stack.namespace=" + stack
        wait_for("stack %s removed" % stack, lambda: not (
            self.manager.docker("service", "ls", "-q", "--filter", label).strip() or
            self.manager.docker("network", "ls", "-q", "--filter", label).strip()))

    def placed(self, node, stack):
        """The services of `stack` whose tasks the manager placed on `node`, each task once."""
        names = self.manager.docker("node", "ps", node.id, "--filter", "desired-state=running",
                                    "--format", "{{.Name}}").split()
        return sorted(name.split(".")[0] for name in names if name.startswith(stack + "_"))

    def wait_placed(self, stack):
        want = {"MANAGER": ["mesh_agent", "mesh_web", "mesh_web"],
                "WORKER": ["mesh_agent", "mesh_cache"]}
        label = "label=com.docker.stack.namespace=" + stack
        for node in (self.manager, self.worker):
            wait_for("the tasks placed on the %s" % node.name.lower(),
                     lambda: self.placed(node, stack) == want[node.name])
            wait_for("the tasks running on the %s" % node.name.lower(),
                     lambda: len(node.docker("ps", "-q", "--filter", label).split()) ==
                     len(want[node.name]))

    def export(self, node, stack, client=None):
        out = os.path.join(self.work, "%s-%s.yml" % (stack, len(os.listdir(self.work))))
        run = node.recompose("-full", "-s", stack, "-o", out, cwd=self.work, client=client)
        self.assertEqual((run.stdout.decode(), run.stderr.decode(), run.returncode),
                         ("docker-compose.yml generated successfully for stack '%s' in %s\n"
                          % (stack, out), "", 0))
        faults = judges.missing() or judges.compose_faults([out]) + judges.schema_faults([out])
        self.assertFalse(faults, "the judges refuse %s" % out)
        return out

    def test_a_minimal_stack_holds_the_defaults_table(self):
        # The table of what `docker stack deploy` fills in: a stack that sets nothing comes back
        # as its image and its network alone.
        path = os.path.join(self.work, "minimal.yml")
        with open(path, "w") as file:
            file.write(MINIMAL)
        self.deploy("minimal", path)
        try:
            with open(self.export(self.manager, "minimal")) as file:
                self.assertEqual(file.read(), "networks:\n  default: {}\nservices:\n  app:\n"
                                 "    image: swarm/busybox:1.36\n    networks:\n    - default\n"
                                 'version: "3.8"\n')
        finally:
            self.remove("minimal")

    def test_round_trip_over_two_nodes(self):
        self.deploy("mesh", STACK_FILE)
        self.wait_placed("mesh")
        before = swarm_state.stack_state("mesh", self.manager.env())
        self.assertEqual(sorted(before["services"]), ["mesh_agent", "mesh_cache", "mesh_web"])

        # Listed on both nodes; refused on the worker, which writes no file.
        for node in (self.manager, self.worker):
            run = node.recompose("-full", cwd=self.work)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertIn(b"\n- mesh\n", run.stdout)
        run = self.worker.recompose("-full", "-s", "mesh", "-o", "worker.yml", cwd=self.work)
        self.assertEqual((run.stdout, run.returncode), (b"", 1))
        self.assertRegex(run.stderr, rb"\A\d{4}/\d\d/\d\d \d\d:\d\d:\d\d Stack mesh is a swarm "
                         rb"stack: export it with -full on a manager node\n\Z")
        self.assertFalse(os.path.exists(os.path.join(self.work, "worker.yml")))

        # The whole host captured on the manager holds the stack's file, which brings the stack
        # back; on the worker, which holds only some of its tasks, the capture says why not.
        folder = os.path.join(self.work, "host")
        run = self.manager.recompose("-full", "-all", "-o", folder, cwd=self.work)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertRegex(run.stdout, rb"\ACaptured \d+ compose projects?, 1 swarm stack and ")
        captured = os.path.join(folder, "mesh", "stack.yml")
        with open(os.path.join(folder, "restore.sh"), "rb") as file:
            self.assertIn(b"\ndocker stack deploy -c mesh/stack.yml mesh\n", file.read())
        self.remove("mesh")
        self.deploy("mesh", captured)
        self.wait_placed("mesh")
        self.assertEqual(swarm_state.differences(before, swarm_state.stack_state(
            "mesh", self.manager.env())), [])
        run = self.worker.recompose("-full", "-all", "-o", os.path.join(self.work, "worker"),
                                    cwd=self.work)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn(b"Stack mesh is a swarm stack: capture it on a manager node; skipped\n",
                      run.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.work, "worker", "mesh")))

        exported = None
        for client in self.clients():
            with self.subTest(client=client):
                path = self.export(self.manager, "mesh", client=client)
                with open(path, "rb") as file:
                    text = file.read()
                if exported is None:
                    with open(captured, "rb") as file:
                        self.assertEqual(text, file.read(), "the capture's stack file")
                if exported is not None:
                    self.assertEqual(text, exported, "the clients' exports differ")
                exported = text
                self.remove("mesh")
                self.deploy("mesh", path, client=client)
                self.wait_placed("mesh")
                after = swarm_state.stack_state("mesh", self.manager.env())
                self.assertEqual(swarm_state.differences(before, after), [])


if __name__ == "__main__":
    engine_case.main(ready="WORK", fixture="swarm")
