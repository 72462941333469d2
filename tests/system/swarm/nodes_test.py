#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""A swarm stack spread over two nodes, on the two-node swarm of the CTest fixture
tests/system/swarm/swarm-fixture: tests/system/swarm/stack.yml runs on an overlay network with tasks on both
nodes. recompose against each node must list the stack and export exactly the tasks that the
manager placed on that node, byte for byte what the rules (tests/system/engine/expected.py) give for
that node's `docker inspect`, and together the two exports must hold every task once.

Usage: nodes_test.py PROGRAM STATE_DIR [unittest options], after
`tests/system/swarm/swarm-fixture start STATE_DIR`; CTest's fixture does both (ctest -L swarm).
SWARM_TEST_KEEP=DIR keeps each node's inspection and the placed, expected and written files in
DIR.
"""

import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree

import os  # noqa: E402
import tempfile  # noqa: E402
import time  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "..", "..", "cli"), os.path.join(HERE, "..", "engine")]
import cli_test  # noqa: E402
import engine_case  # noqa: E402
import expected  # noqa: E402
import yaml  # noqa: E402
from engine_case import Failed  # noqa: E402

STACK = "mesh"
STACK_FILE = os.path.join(HERE, "stack.yml")
SERVICES = ("mesh_web", "mesh_cache")
# Where the stack's tasks run: two of web on each node, and cache on the worker.
WANT = {"manager": 2, "worker": 3}
TASKS = 5
WAIT_SECONDS = 60
COMMAND_TIMEOUT = 120


class Node:
    """One node of the fixture's swarm, reached through its own client and a clean environment
    that reaches that node alone."""

    def __init__(self, name, home):
        self.name = name
        upper = name.upper()
        state = engine_case.STATE
        self.id = state[upper + "_ID"]
        self.environment = {"PATH": state[upper + "_BIN"] + ":/usr/sbin:/usr/bin:/sbin:/bin",
                            "DOCKER_HOST": state[upper + "_DOCKER_HOST"],
                            "DOCKER_CONFIG": state[upper + "_DOCKER_CONFIG"],
                            "HOME": home, "LANG": "C.UTF-8"}

    def docker(self, *args, check=True):
        """Runs the node's client; returns its standard output as text."""
        return engine_case.run(["docker", *args], self.environment, check=check).stdout.decode()


def sorted_lines(text):
    # The names are ASCII, so the order of str is the byte order of `LC_ALL=C sort`.
    return sorted(line for line in text.splitlines() if line)


class SwarmNodesTest(cli_test.CliTest):
    """The stack is deployed once; the test then runs the program against each node in turn."""

    TEMP_PREFIX = "nodes-"
    node = None
    kept = {}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # The writer of the expected files must itself be right before it judges anything.
        if expected.selftest() != 0:
            raise Failed("expected.py's own cases fail")
        os.umask(0o022)
        # Temporary folders go inside the fixture's, which its stop removes whole: an interrupted
        # test leaves nothing there either.
        tempfile.tempdir = engine_case.STATE["WORK"]
        cls.work = tempfile.mkdtemp(prefix="nodes-setup-")
        cls.nodes = {name: Node(name, cls.work) for name in ("manager", "worker")}
        started = time.monotonic()
        manager = cls.nodes["manager"]
        manager.docker("stack", "deploy", "--resolve-image", "never", "-c", STACK_FILE, STACK)
        deadline = started + WAIT_SECONDS
        label = "label=com.docker.stack.namespace=" + STACK
        for name in ("manager", "worker"):
            node = cls.nodes[name]
            while len(node.docker("ps", "-q", "--filter", label).split()) != WANT[name]:
                if time.monotonic() >= deadline:
                    raise Failed("the %s did not run its %d tasks within %ds:\n%s" % (
                        name, WANT[name], WAIT_SECONDS,
                        manager.docker("service", "ps", "--no-trunc", *SERVICES, check=False)))
                time.sleep(0.2)
        cls.stack_seconds = time.monotonic() - started

    @classmethod
    def tearDownClass(cls):
        keep = os.environ.get("SWARM_TEST_KEEP")
        if keep:
            os.makedirs(keep, exist_ok=True)
            for name, content in sorted(cls.kept.items()):
                with open(os.path.join(keep, name), "wb") as file:
                    file.write(content)
        super().tearDownClass()

    def set_search_path(self, environment, path):
        environment.clear()
        environment.update(self.node.environment)

    def keep(self, name, content):
        self.kept[name] = content if isinstance(content, bytes) else content.encode()

    def test_each_node_lists_the_stack_and_exports_only_its_own_tasks(self):
        started = time.monotonic()
        manager = self.nodes["manager"]
        out = self.path_in("out")
        os.makedirs(out)
        summary, all_tasks = [], []
        for name in ("manager", "worker"):
            with self.subTest(node=name):
                self.node = node = self.nodes[name]
                inspection = self.path_in("inspect-%s.json" % name)
                inspected = engine_case.run(["docker", "inspect", *node.docker("ps", "-q").split()],
                                            node.environment).stdout
                with open(inspection, "wb") as file:
                    file.write(inspected)
                self.keep("inspect-%s.json" % name, inspected)
                # What the manager says runs on this node: the tasks' container names.
                placed = sorted_lines(manager.docker(
                    "node", "ps", node.id, "--no-trunc", "--filter", "desired-state=running",
                    "--format", "{{.Name}}.{{.ID}}"))
                self.keep("placed-" + name, "".join(line + "\n" for line in placed))

                listing = expected.listing(inspection).encode()
                self.keep("expected-listing-" + name, listing)
                self.assertIn(b"\n- mesh\n", listing,
                              "%s: its containers hold no stack mesh" % name)
                self.assertListing(self.run_program(cwd=out), listing)

                written = os.path.join(out, "docker-compose.yml")
                if os.path.exists(written):
                    os.remove(written)
                run = self.run_program(["-s", STACK], cwd=out)
                want = expected.composeyaml.compose_file(
                    expected.services_of(inspection, STACK)).encode()
                self.keep("expected-%s.yml" % name, want)
                self.assertTrue(os.path.isfile(written), "export of mesh on the %s: no file "
                                "written; %r" % (name, run.stderr))
                text = self.assertExported(run, STACK, "docker-compose.yml", cwd=out)
                kept = self.path_in("written-%s.yml" % name)
                os.rename(written, kept)
                self.keep("written-%s.yml" % name, text)
                self.assertEqual(text, want, "export of mesh on the %s differs from what the "
                                 "rules give" % name)
                readback = engine_case.readback(kept, inspection, STACK)
                # The file's services are exactly the tasks the manager placed on this node.
                with open(kept, "rb") as file:
                    exported = sorted(yaml.safe_load(file)["services"])
                all_tasks += exported
                self.assertEqual(exported, placed, "export of mesh on the %s: its services are "
                                 "not the tasks placed there" % name)
                summary.append("the %s %d tasks (%s)" % (name, len(exported), readback))

        # Each task once over both nodes: web's 4 replicas and cache's one.
        placed_all = sorted_lines(manager.docker(
            "service", "ps", "--no-trunc", "--filter", "desired-state=running", "--format",
            "{{.Name}}.{{.ID}}", *SERVICES))
        self.assertEqual(len(placed_all), TASKS, "the manager reports %d running tasks, expected "
                         "%d" % (len(placed_all), TASKS))
        self.assertEqual(sorted(all_tasks), placed_all,
                         "the two exports together are not the stack's tasks, each once")
        print("swarm nodes test: a stack of %d tasks over two nodes; each node listed it and "
              "exported only its own tasks byte for byte: %s, every task once (stack %.1fs, "
              "program runs %.1fs)" % (TASKS, ", ".join(summary), self.stack_seconds,
                                       time.monotonic() - started), file=sys.stderr)


if __name__ == "__main__":
    engine_case.main(ready="WORK", fixture="swarm")
