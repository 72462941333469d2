# SPDX-License-Identifier: Apache-2.0
"""The base of the tests against a private Docker engine, which the CTest fixture
tests/lib/engine-fixture starts before them and stops after them.

A test module ends with `engine_case.main()` and runs as
  TEST.py PROGRAM STATE_DIR [unittest options]
where STATE_DIR is the fixture's. Where the fixture found that this machine cannot run an engine,
the module says why and exits with SKIP_CODE, which CTest reports as a skip.
"""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import cli_test  # noqa: E402

SKIP_CODE = 77
STATE_DIR = ""
DEBIAN_CLIENT = "/usr/bin/docker"
# A newer client, where this machine has one; never required.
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
        self.bin = state["ENGINE_BIN"]
        self.holder = state["ENGINE_HOLDER"]
        self.cgroup_parent = state["ENGINE_CGROUP_PARENT"]

    def env(self, client_dir=None, home=None, **extra):
        """A clean environment that reaches this engine alone, with the client in `client_dir`
        (default: the engine's own, Debian's) first on PATH."""
        env = {"PATH": "%s:/usr/sbin:/usr/bin:/sbin:/bin" % (client_dir or self.bin),
               "DOCKER_HOST": self.state["DOCKER_HOST"],
               "DOCKER_CONFIG": self.state["DOCKER_CONFIG"],
               "HOME": home or self.state["DOCKER_CONFIG"],
               "LANG": "C.UTF-8"}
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
        state = read_state(STATE_DIR)
        if "SKIPPED" in state:
            raise unittest.SkipTest(state["SKIPPED"])
        if "DOCKER_HOST" not in state:
            raise Failed("no engine in %r: run the test through CTest (ctest -L engine), whose "
                         "fixture starts it" % STATE_DIR)
        cls.engine = Engine(state)
        # Temporary folders go inside the engine's, which the fixture's stop removes whole: an
        # interrupted test leaves nothing there either.
        work = os.path.join(state["ENGINE_DIR"], "tests")
        os.makedirs(work, exist_ok=True)
        tempfile.tempdir = work

    def clients(self):
        """(version, folder holding it as `docker`) for Debian's client and each other one here,
        each real program once."""
        found, seen = [], set()
        for path in (DEBIAN_CLIENT, *OTHER_CLIENTS):
            if not os.path.isfile(path) or os.path.realpath(path) in seen:
                continue
            version = client_version(path)
            if version is None:
                continue
            seen.add(os.path.realpath(path))
            folder = self.path_in("client-" + version)
            os.makedirs(folder, exist_ok=True)
            os.symlink(os.path.realpath(path), os.path.join(folder, "docker"))
            found.append((version, folder))
        if not found:
            self.fail("%s does not say it is a docker client" % DEBIAN_CLIENT)
        return found

    def set_search_path(self, environment, path):
        environment.clear()
        environment.update(self.engine.env(path))

    def run_program(self, args=(), client_dir=None, cwd=None):
        """Runs the program with the client in `client_dir` (default: Debian's)."""
        return super().run_program(args, path=client_dir, cwd=cwd)

    def assertExported(self, run, stack, path):
        """The run wrote `path` and said so, and nothing else."""
        self.assertEqual((run.stdout.decode(errors="replace"), run.stderr.decode(errors="replace"),
                          run.code),
                         ("docker-compose.yml generated successfully for stack '%s' in %s\n"
                          % (stack, path), "", 0))
        self.assertTrue(os.path.isfile(path), path)


def main():
    global STATE_DIR
    if len(sys.argv) < 3:
        sys.exit("usage: %s PROGRAM STATE_DIR [unittest options]" % sys.argv[0])
    cli_test.PROGRAM = os.path.abspath(sys.argv[1])
    STATE_DIR = os.path.abspath(sys.argv[2])
    state = read_state(STATE_DIR)
    if "SKIPPED" in state:
        print("%s: skipped (%s)" % (os.path.basename(sys.argv[0]), state["SKIPPED"]))
        sys.exit(SKIP_CODE)
    unittest.main(module="__main__", argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
