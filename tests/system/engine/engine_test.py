#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""The program against a real Docker engine: a compose project, a swarm stack and a few loose
containers on the fixture's private engine. With each docker client found here (Debian's, and any
other on PATH or in /usr/local/bin, such as a newer release), checks the listing, three exports
byte for byte against files built from what that client's `docker inspect` reports
(expected.py), and an unknown stack; then the listing and one export again through the engine's
TCP socket, once by DOCKER_HOST and twice by a docker context (DOCKER_CONTEXT, `docker context
use`), and that without either that client side reaches no engine.

Usage: engine_test.py PROGRAM STATE_DIR [unittest options], after
`tests/lib/engine-fixture start STATE_DIR --host tcp://127.0.0.1:2375`; CTest's fixture does both
(ctest -L engine). ENGINE_TEST_KEEP=DIR keeps, per client, the inspection, the expected and the
written files in DIR.
"""

import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree

import os  # noqa: E402
import shutil  # noqa: E402
import stat  # noqa: E402
import tempfile  # noqa: E402
import time  # noqa: E402

import engine_case  # noqa: E402
import expected  # noqa: E402
from engine_case import Failed, run  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "..", "..", "lib", "engine-fixture")
COMPOSE = "/usr/bin/docker-compose"
IMAGE = "e2e/busybox:1.36"
STACKS = ("shop", "edge", "solo")
CONTEXT = "recompose-test"


class Client:
    """One docker client, with its own inspection of the engine's containers and what the rules
    give for it."""

    def __init__(self, engine, number, version, real, work, running):
        self.engine = engine
        self.version = version
        self.dir = os.path.join(work, "client-%d" % number)
        self.bin = os.path.join(self.dir, "bin")
        self.config = os.path.join(self.dir, "config")
        os.makedirs(self.bin)
        os.makedirs(self.config)
        os.symlink(real, os.path.join(self.bin, "docker"))
        self.inspection = os.path.join(self.dir, "inspect.json")
        with open(self.inspection, "wb") as file:
            file.write(self.docker("inspect", *running))
        self.listing = expected.listing(self.inspection).encode()
        self.files = {stack: expected.composeyaml.compose_file(
            expected.services_of(self.inspection, stack)).encode() for stack in STACKS}

    def env(self, **extra):
        return self.engine.env(self.bin, **extra)

    def docker(self, *args, env=None):
        return run([os.path.join(self.bin, "docker"), *args], env or self.env()).stdout


class Export(engine_case.EngineCase):
    """Everything runs against one set-up, made once: each test loops over the clients."""

    clients_here = []
    readbacks = {}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # The writer of the expected files must itself be right before it judges anything.
        if expected.selftest() != 0:
            raise Failed("expected.py's own cases fail")
        if not cls.engine.tcp:
            raise Failed("the fixture's engine has no TCP socket: start it with --host tcp://...")
        started = time.monotonic()
        os.umask(0o022)
        cls.work = tempfile.mkdtemp(prefix="setup-")
        engine = cls.engine
        docker = engine.docker
        # An image without any registry, under three names.
        run([FIXTURE, "import", engine_case.STATE_DIR, IMAGE], os.environ)
        docker("tag", IMAGE, "1:20")
        docker("tag", IMAGE, "yes")

        # The compose project, with none of its bare environment names set.
        env = {name: engine.env()[name] for name in ("PATH", "DOCKER_HOST", "DOCKER_CONFIG")}
        run([COMPOSE, "--ansi", "never", "-p", "shop", "-f", os.path.join(HERE, "compose.yml"),
             "up", "-d"], dict(env, HOME=cls.work))
        # A service on no network at all.
        docker("network", "disconnect", "shop_default", "shop_db_1")

        # The swarm stack, on loopback of the engine's own network namespace.
        docker("swarm", "init", "--advertise-addr", "127.0.0.1", "--listen-addr", "127.0.0.1:2377")
        run([os.path.join(engine.bin, "docker"), "stack", "deploy", "-c",
             os.path.join(HERE, "stack.yml"), "edge"], engine.env(home=cls.work))
        deadline = time.monotonic() + 60
        while not docker("ps", "-q", "--filter", "label=com.docker.stack.namespace=edge"):
            if time.monotonic() > deadline:
                raise Failed("the stack's task did not start within 60s:\n" + docker(
                    "service", "ps", "--no-trunc", "edge_api", check=False).decode())
            time.sleep(0.2)

        # Loose containers: both labels (the stack wins), an empty project label (no stack), and
        # no network but the null one.
        docker("run", "-d", "--name", "both-labels", "--label", "com.docker.compose.project=shop",
               "--label", "com.docker.stack.namespace=solo", "-e", "NOTE=both labels", IMAGE)
        docker("run", "-d", "--name", "no-project", "--label", "com.docker.compose.project=",
               "-e", "HIDDEN=1", "yes")
        docker("run", "-d", "--name", "isolated", "--network", "none", "--label",
               "com.docker.compose.project=shop", IMAGE)

        running = docker("ps", "-q").decode().split()
        cls.clients_here = [Client(engine, number, version, real, cls.work, running) for number, (
            version, real) in enumerate(cls.find_clients(), 1)]
        cls.set_up_seconds = time.monotonic() - started

    @classmethod
    def tearDownClass(cls):
        keep = os.environ.get("ENGINE_TEST_KEEP")
        for client in cls.clients_here if keep else ():
            folder = os.path.join(keep, "docker-" + client.version)
            os.makedirs(folder, exist_ok=True)
            for name in os.listdir(client.dir):
                if name == "inspect.json" or name.startswith(("expected-", "written-")):
                    shutil.copy(os.path.join(client.dir, name), folder)
        if cls.clients_here:
            names = " and ".join(client.version for client in cls.clients_here)
            print("engine test: with docker %s%s: %d stacks; exported %s; set-up %.1fs"
                  % (names, "" if len(cls.clients_here) > 1 else " alone",
                     cls.clients_here[0].listing.count(b"\n- "),
                     ", ".join("%s (%s)" % item for item in sorted(
                         cls.readbacks.get(cls.clients_here[0].version, {}).items())),
                     cls.set_up_seconds), file=sys.stderr)
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        self.out = self.path_in("out")
        os.makedirs(self.out)
        self.via = []

    def command(self, args, argv0):
        argv, executable = super().command(args, argv0)
        return (self.via + argv, self.via[0]) if self.via else (argv, executable)

    def as_client(self, client):
        return self.subTest(client="docker " + client.version)

    def remote(self, *assignments):
        """The client side of the TCP socket: in the engine's network namespace, and with an
        empty /run of its own, so that a client that heeded neither DOCKER_HOST nor the context
        would find no engine at all rather than the machine's own at /var/run/docker.sock."""
        return ["nsenter", "--net=/proc/%s/ns/net" % self.engine.holder, "unshare", "--mount",
                "--propagation", "private", "sh", "-c",
                'mount -n -t tmpfs tmpfs /run && exec "$@"', "sh",
                "env", "-u", "DOCKER_HOST", "-u", "DOCKER_CONTEXT", *assignments]

    def recompose(self, client, *args):
        return self.run_program(list(args), client_dir=client.bin, cwd=self.out)

    def assertListed(self, client):
        self.assertListing(self.recompose(client), client.listing)

    def export(self, client, stack, path=None):
        """One export, to `path` or to the default file; checks it and returns the file."""
        default = os.path.join(self.out, "docker-compose.yml")
        for old in (default, path):
            if old and os.path.exists(old):
                os.remove(old)
        result = self.recompose(client, "-s", stack, *(("-o", path) if path else ()))
        written = path or default
        self.assertEqual(self.assertExported(result, stack, path or "docker-compose.yml",
                                             cwd=self.out), client.files[stack],
                         "%s differs from what the rules give" % written)
        self.assertEqual(stat.S_IMODE(os.stat(written).st_mode), 0o644)
        return written

    def test_listing(self):
        for client in self.clients_here:
            with self.as_client(client):
                self.assertListed(client)

    def test_exports_read_back_whole_and_alike_with_each_client(self):
        # The compose project to a named file, the two stacks to the default one.
        for client in self.clients_here:
            with self.as_client(client):
                readbacks = {}
                for stack in STACKS:
                    with self.subTest(stack=stack):
                        written = self.export(client, stack, os.path.join(self.out, stack + ".yml")
                                              if stack == "shop" else None)
                        kept = os.path.join(client.dir, "written-%s.yml" % stack)
                        shutil.copy(written, kept)
                        with open(os.path.join(client.dir, "expected-%s.yml" % stack), "wb") as file:
                            file.write(client.files[stack])
                        readbacks[stack] = engine_case.readback(kept, client.inspection, stack)
                self.readbacks[client.version] = readbacks
        first = self.clients_here[0].version
        for client in self.clients_here[1:]:
            self.assertEqual(self.readbacks[client.version], self.readbacks[first],
                             "with docker %s the files read back otherwise than with docker %s"
                             % (client.version, first))

    def test_an_unknown_stack_is_refused_and_writes_no_file(self):
        for client in self.clients_here:
            with self.as_client(client):
                with self.assertFilesUnchanged(self.out):
                    result = self.recompose(client, "-s", "nosuch")
                self.assertFatal(result, b"Stack or project 'nosuch' not found.")

    def test_through_docker_host(self):
        for client in self.clients_here:
            with self.as_client(client):
                self.via = self.remote("DOCKER_HOST=" + self.engine.tcp)
                self.assertListed(client)
                self.export(client, "shop")

    def test_without_docker_host_or_a_context_no_engine_answers(self):
        # Else the checks through the TCP socket could not fail.
        client = self.clients_here[0]
        self.via = self.remote("DOCKER_CONFIG=" + client.config)
        self.assertFatal(self.recompose(client), b"Error fetching container list: exit status 1")

    def test_through_a_context(self):
        # Named in DOCKER_CONTEXT, then made the current one, with the client's configuration in a
        # folder of its own.
        for client in self.clients_here:
            with self.as_client(client):
                config = self.path_in("config-" + client.version)
                os.makedirs(config)
                env = client.env(DOCKER_CONFIG=config)
                del env["DOCKER_HOST"]
                client.docker("context", "create", CONTEXT, "--docker",
                               "host=" + self.engine.tcp, env=env)
                for how in ("DOCKER_CONTEXT", "docker context use"):
                    with self.subTest(how=how):
                        if how == "DOCKER_CONTEXT":
                            self.via = self.remote("DOCKER_CONFIG=" + config, "DOCKER_CONTEXT=" + CONTEXT)
                        else:
                            client.docker("context", "use", CONTEXT, env=env)
                            self.via = self.remote("DOCKER_CONFIG=" + config)
                        self.assertListed(client)
                        self.export(client, "shop")


if __name__ == "__main__":
    engine_case.main()
