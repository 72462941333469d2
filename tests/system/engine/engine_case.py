# SPDX-License-Identifier: Apache-2.0
"""The base of the tests against a private Docker engine or rootful podman, which the CTest
fixture tests/lib/engine-fixture starts before them and stops after them, and the one main() of
every test module on a fixture's engines (tests/swarm's too).

A test module ends with `engine_case.main()` and runs as
  TEST.py PROGRAM STATE_DIR [unittest options]
where STATE_DIR is the fixture's. Where the fixture found that this machine cannot run an engine,
the module says why and exits with SKIP_CODE, which CTest reports as a skip.
"""

import contextlib
import io
import os
import subprocess
import sys
import tempfile
import unittest

sys.path[:0] = [os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", folder)
                for folder in ("cli", "lib")]
import cli_test  # noqa: E402
import expected  # noqa: E402
import test_groups  # noqa: E402

SKIP_CODE = 77
# The fixture's state folder and what it wrote there (read_state), once main() has read them.
STATE_DIR = ""
STATE = {}
DEBIAN_CLIENT = "/usr/bin/docker"
# Where a newer client would be, besides PATH; never required.
OTHER_CLIENTS = ("/usr/local/bin/docker",)
COMMAND_TIMEOUT = 120


def read_state(state_dir):
    """The NAME=VALUE lines that the fixture wrote, as a dict; empty if it wrote none."""
    try:
        with open(os.path.join(state_dir, "state"), encoding="utf-8") as file:
            return dict(line.rstrip("\n").split("=", 1) for line in file if "=" in line)
    except FileNotFoundError:
        return {}


class Failed(AssertionError):
    pass


def text(data):
    """A client's output as text, for messages: bytes that are not UTF-8 replaced."""
    return data.decode(errors="replace")


def run(argv, env, cwd=None, check=True, input=None):
    """Runs a set-up command; on failure, raises with its whole output."""
    process = subprocess.run(argv, env=env, cwd=cwd, input=input, capture_output=True,
                             timeout=COMMAND_TIMEOUT)
    if check and process.returncode != 0:
        raise Failed("%s: exit status %d\n%s%s" % (" ".join(argv), process.returncode,
                                                   process.stdout.decode(errors="replace"),
                                                   process.stderr.decode(errors="replace")))
    return process


class Engine:
    """The fixture's engine: its client environment, and its namespaces for nsenter."""

    def __init__(self, state):
        self.state = state
        self.dir = state["ENGINE_DIR"]
        self.bin = state["ENGINE_BIN"]
        self.holder = state["ENGINE_HOLDER"]
        self.cgroup_parent = state["ENGINE_CGROUP_PARENT"]
        # The engine's client side of its TCP socket, where it has one.
        self.tcp = state.get("ENGINE_TCP", "")

    def env(self, client_dir=None, home=None, **extra):
        """A clean environment that reaches this engine alone, with the client in `client_dir`
        (default: the engine's own, Debian's, or podman's shim) first on PATH."""
        env = {"PATH": "%s:/usr/sbin:/usr/bin:/sbin:/bin" % (client_dir or self.bin),
               "HOME": home or self.state.get("DOCKER_CONFIG", self.dir),
               "LANG": "C.UTF-8"}
        env.update({name: self.state[name] for name in ("DOCKER_HOST", "DOCKER_CONFIG")
                    if name in self.state})
        env.update(extra)
        return env

    def docker(self, *args, check=True, input=None):
        """Runs the engine's client; returns its standard output."""
        return run([os.path.join(self.bin, "docker"), *args], self.env(), check=check,
                   input=input).stdout

    def in_mount_namespace(self, *argv, check=True):
        """Runs a command in the engine's mount namespace, where its mounts are seen."""
        return run(["nsenter", "--mount=/proc/%s/ns/mnt" % self.holder, *argv], self.env(),
                   check=check)


def client_paths():
    """Debian's client, then every other `docker` on PATH or in OTHER_CLIENTS."""
    on_path = [os.path.join(folder, "docker")
               for folder in os.environ.get("PATH", "").split(os.pathsep) if folder]
    return [DEBIAN_CLIENT, *on_path, *OTHER_CLIENTS]


def client_version(path):
    """The version that a docker client reports, or None if it is not one."""
    try:
        out = subprocess.run([path, "--version"], capture_output=True, timeout=30).stdout.decode()
    except OSError:
        return None
    prefix = "Docker version "
    return out[len(prefix):].split(",")[0] if out.startswith(prefix) else None


class EngineCase(cli_test.CliTest):
    """A test against the fixture's engine, in a temporary directory of its own. The program runs
    with a clean environment that reaches that engine alone."""

    TEMP_PREFIX = "recompose-engine-"
    engine = None

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.engine = Engine(STATE)
        # Temporary folders go inside the engine's, which the fixture's stop removes whole: an
        # interrupted test leaves nothing there either.
        work = os.path.join(STATE["ENGINE_DIR"], "tests")
        os.makedirs(work, exist_ok=True)
        tempfile.tempdir = work

    @staticmethod
    def find_clients():
        """(version, real path) of each docker client here, each real program once, Debian's
        first; says which it leaves out."""
        found, seen = [], set()
        for path in client_paths():
            if not (os.path.isfile(path) and os.access(path, os.X_OK)):
                continue
            real = os.path.realpath(path)
            if real in seen:
                continue
            seen.add(real)
            version = client_version(path)
            if version is None:
                print("%s does not say it is a docker client; left out" % path, file=sys.stderr)
                continue
            found.append((version, real))
        if not found:
            raise Failed("%s does not say it is a docker client" % DEBIAN_CLIENT)
        if len(found) == 1:
            print("one docker client here: %s %s; running with it alone" % found[0][::-1],
                  file=sys.stderr)
        return found

    def clients(self):
        """(version, folder holding it as `docker`) for each client of find_clients()."""
        found = []
        for number, (version, real) in enumerate(self.find_clients(), 1):
            folder = self.path_in("client-%d" % number)
            os.makedirs(folder, exist_ok=True)
            os.symlink(real, os.path.join(folder, "docker"))
            found.append((version, folder))
        return found

    def set_search_path(self, environment, path):
        environment.clear()
        environment.update(self.engine.env(path))

    def run_program(self, args=(), client_dir=None, cwd=None):
        """Runs the program with the client in `client_dir` (default: Debian's)."""
        return super().run_program(args, path=client_dir, cwd=cwd)



def readback(path, inspection, stack):
    """What PyYAML read back of the file, as expected.py says it; fails where it differs."""
    said, problems = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(said), contextlib.redirect_stderr(problems):
        status = expected.readback(path, inspection, stack)
    if status != 0:
        raise AssertionError("the file does not read back as the containers: " + problems.getvalue())
    return said.getvalue().strip()


def main(ready="ENGINE_BIN", fixture="engine"):
    """Runs the calling module's test groups (tests/lib/test_groups.py), or those that the
    unittest options name, against the fixture whose state folder is STATE_DIR. Where the fixture
    found that this machine cannot run it, says why and exits with SKIP_CODE, or under CI=true
    fails, since there a skip would hide that the test never ran. Fails where no fixture ran:
    its state lacks the line `ready`."""
    global STATE_DIR, STATE
    name = os.path.basename(sys.argv[0])
    if len(sys.argv) < 3:
        sys.exit("usage: %s PROGRAM STATE_DIR [unittest options]" % name)
    cli_test.PROGRAM = os.path.abspath(sys.argv[1])
    STATE_DIR = os.path.abspath(sys.argv[2])
    STATE = read_state(STATE_DIR)
    if "SKIPPED" in STATE:
        if os.environ.get("CI") == "true":
            sys.exit("%s: cannot run in CI: %s" % (name, STATE["SKIPPED"]))
        print("%s: skipped (%s)" % (name, STATE["SKIPPED"]))
        sys.exit(SKIP_CODE)
    if ready not in STATE:
        sys.exit("%s: no %s in %s: run the test through CTest (ctest -L %s), whose fixture "
                 "starts it" % (name, fixture, STATE_DIR, fixture))
    module = sys.modules["__main__"]
    unittest.main(module=module, argv=[sys.argv[0]] + sys.argv[3:],
                  defaultTest=test_groups.groups(module), verbosity=2)
