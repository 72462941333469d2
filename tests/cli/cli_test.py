# SPDX-License-Identifier: Apache-2.0
"""Runs the built program against the fake docker client and checks what a user would see.

Usage: cli_test.py PROGRAM FAKE_DOCKER_DIR [unittest options]
"""

import datetime
import json
import os
import re
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

sys.path[:0] = [os.path.dirname(os.path.abspath(__file__)),
                os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib")]
from checks import FATAL_LINE, TO_STANDARD_OUTPUT, RunChecks, files_in, success_line  # noqa: E402
import judges  # noqa: E402

PROGRAM = ""
FAKE_DIR = ""
FAKE_NAME = "docker.exe" if os.name == "nt" else "docker"
# A cross build's program runs under a qemu-user command, whose option -0 sets the program's argv[0].
EMULATOR = shlex.split(os.environ.get("RECOMPOSE_TEST_EMULATOR", ""))

LISTING_TEMPLATE = (b'{{.ID}} {{.Names}} {{.Image}} {{.Label "com.docker.compose.project"}} '
                    b'{{.Label "com.docker.stack.namespace"}}')
INSPECTION_TEMPLATE = (b"[{{json .Config.Env}}{{range $key, $value := .NetworkSettings.Networks}},"
                       b"{{json $key}}{{end}}]")
NONE_FOUND = b"No Docker Compose projects or Docker Swarm stacks found.\n"
HEADER = b"Available stacks or Docker Compose projects to export:\n"


def usage(name):
    return (b"Usage of " + name + b":\n"
            b"  -all\n"
            b"    \tWith -full, capture the whole host into the folder that -o names.\n"
            b"  -full\n"
            b"    \tWrite everything needed to recreate the stack.\n"
            b"  -o string\n"
            b"    \tSpecify the output file for the YAML. (default \"docker-compose.yml\")\n"
            b"  -s string\n"
            b"    \tSpecify the stack or project name to export.\n"
            b"  -version\n"
            b"    \tPrint the version and exit.\n"
            b"With -full, the arguments after the options name the containers to\n"
            b"export, by name, ID or unique ID prefix (\"--\" before a name that\n"
            b"begins with \"-\"):\n"
            b"  " + name + b" -full [-o file] NAME...\n"
            b"With -all, every compose project, swarm stack and container, and a\n"
            b"restore.sh that brings them back on an empty engine:\n"
            b"  " + name + b" -full -all -o DIR\n")


def project_version():
    """The version that CMake's project() gives, which -version prints."""
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt")
    with open(top, encoding="utf-8") as file:
        return re.search(r"project\(recompose VERSION (\S+)", file.read()).group(1).encode()


def escape(data):
    """Writes bytes as scenario TEXT: printable ASCII as it is, everything else as \\xHH."""
    return "".join(chr(b) if 0x20 <= b < 0x7F and b != 0x5C else "\\x%02x" % b for b in data)


def ps(*lines, end=b"\n"):
    """Scenario directives for a listing that prints `lines`, each followed by `end`."""
    return ["ps print " + escape(line + end) for line in lines]


def inspect(container_id, env=None, networks=()):
    """A scenario directive for an inspection that succeeds as the real client's would."""
    output = json.dumps([env, *networks], separators=(",", ":")).encode() + b"\n"
    return "inspect %s print %s" % (container_id, escape(output))


ANY_INSPECTION = inspect("*", ["A=1"], ["default"])


DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
# Recreate mode's one question to the engine (the fake answers it as an engine in no swarm).
ENGINE_TEMPLATE = (b'{"Swarm":{"ControlAvailable":{{json .Swarm.ControlAvailable}}},'
                   b'"LoggingDriver":{{json .LoggingDriver}},'
                   b'"DefaultAddressPools":{{json .DefaultAddressPools}},'
                   b'"CgroupVersion":{{json .CgroupVersion}},'
                   b'"Plugins":{"Log":{{json .Plugins.Log}}}}')
PODMAN_ENGINE_TEMPLATE = b"{{json .Host.LogDriver}}"


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False).encode()


def full_scenario(fixture, drop=()):
    """The scenario of a captured project for recreate mode: its listing, and each object of its
    inspections under their IDs (volumes: names), which the fake client also takes shortened;
    `drop` leaves out the objects of those names."""
    folder = os.path.join(DATA, fixture)

    def load(name):
        with open(os.path.join(folder, name), "rb") as file:
            return file.read()

    scenario = ps(*load("ps.txt").splitlines())
    for kind, name, key in (("containers", "containers.json", lambda o: o["Id"]),
                            ("images", "images.json", lambda o: o["Id"]),
                            ("networks", "networks.json", lambda o: o["Id"]),
                            ("volumes", "volumes.json", lambda o: o["Name"])):
        for value in json.loads(load(name)):
            if key(value) not in drop:
                scenario.append("%s object %s %s" % (kind, key(value), escape(compact(value))))
    scenario.append("info print " + escape(load("info.txt")))
    return scenario


def fixture_objects(fixture, name):
    with open(os.path.join(DATA, fixture, name), "rb") as file:
        return json.loads(file.read())


def replica_scenario(count, lengths=()):
    """`count` replicas of the captured shop's db service, with the image, network, volume and log
    driver that they share. The listing shows each ID in full (64 digits), or as long as
    `lengths` says; returns the scenario and the listed IDs."""
    template = fixture_objects("recreate-shop", "containers.json")[1]
    ids = ["%04x" % number + "c0de" * 15 for number in range(1, count + 1)]
    listed = [container_id[:length] for container_id, length in
              zip(ids, list(lengths) + [64] * (count - len(lengths)))]
    scenario = ps(*(b"%s shop_db_%d e2e/busybox:1.36 shop" % (container_id.encode(), number)
                    for number, container_id in enumerate(listed, 1)))
    for number, container_id in enumerate(ids, 1):
        replica = json.loads(json.dumps(template))
        replica["Id"] = container_id
        replica["Name"] = "/shop_db_%d" % number
        replica["Config"]["Hostname"] = container_id[:12]
        replica["Config"]["Labels"]["com.docker.compose.container-number"] = str(number)
        replica["NetworkSettings"]["Networks"]["shop_back"]["Aliases"] = [container_id[:12], "db"]
        scenario.append("containers object %s %s" % (container_id, escape(compact(replica))))
    scenario += [line for line in full_scenario("recreate-shop")
                 if not line.startswith(("ps ", "containers "))]
    return scenario, [container_id.encode() for container_id in listed]


REPLICA_FILE = (b"networks:\n"
                b"  back: {}\n"
                b"services:\n"
                b"  db:\n"
                b"    command:\n"
                b"    - sh\n"
                b"    - -c\n"
                b"    - trap 'exit 0' TERM; sleep 86400 & wait\n"
                b"    image: e2e/busybox:1.36\n"
                b"    networks:\n"
                b"    - back\n"
                b"    scale: %d\n"
                b"    volumes:\n"
                b"    - data:/var/lib/db\n"
                b"volumes:\n"
                b"  data: {}\n")


# What recreate mode says after its success line of a project that docker-compose 1.x made.
START_ORDER_NOTE = (b"Note: the start order was not recorded by the tool that made this project: "
                    b"add depends_on by hand where a service needs another first\n")


def listing(*keys):
    return HEADER + b"".join(b"- " + key + b"\n" for key in keys)


def ps_call():
    return [b"ps", b"--format", LISTING_TEMPLATE]


def full_ps_call():
    """Recreate mode's listing, of containers in every state."""
    return [b"ps", b"-a", b"--format", LISTING_TEMPLATE]


def inspect_call(container_id):
    return [b"inspect", b"--format", INSPECTION_TEMPLATE, container_id]


def engine_question_call():
    """Recreate mode's first question: whether the engine manages a swarm (SwarmTest), its
    default log driver and its default address pools."""
    return [b"info", b"--format", ENGINE_TEMPLATE]


def podman_question_call():
    """The same question in podman's own form, asked only of a client that failed the first:
    `docker` that runs podman answers its default log driver."""
    return [b"info", b"--format", PODMAN_ENGINE_TEMPLATE]


def engine_question_calls(scenario):
    """The questions that a run on `scenario` asks: one, or two where the fake fails the first."""
    if QUESTION_FAILS[0] in scenario:
        return [engine_question_call(), podman_question_call()]
    return [engine_question_call()]


class Run:
    def __init__(self, process, log_path):
        self.code = process.returncode
        self.stdout = process.stdout
        self.stderr = process.stderr
        self.calls = []
        if os.path.exists(log_path):
            with open(log_path, "rb") as log:
                data = log.read()
            pos = 0
            while pos < len(data):
                end = data.index(b"\n", pos)
                count, pos = int(data[pos:end]), end + 1
                call = []
                for _ in range(count):
                    colon = data.index(b":", pos)
                    length, pos = int(data[pos:colon]), colon + 1
                    call.append(data[pos:pos + length])
                    pos += length + 1
                self.calls.append(call)


UNSET = object()


class CliTest(RunChecks, unittest.TestCase):
    """Runs the program against the fake client in a temporary directory of its own. A platform
    whose program runs otherwise (under an emulator, say) overrides the three hooks below."""

    TEMP_PREFIX = "recompose-cli-"
    # Whether every compose file that recreate mode writes goes before both judges
    # (tests/lib/judges.py), once for the group, after its last test.
    # Native builds only: an emulated or cross build runs the same program logic.
    JUDGE_FILES = not EMULATOR

    @classmethod
    def setUpClass(cls):
        cls.judged = tempfile.mkdtemp(prefix=cls.TEMP_PREFIX + "judged-")

    @classmethod
    def tearDownClass(cls):
        try:
            paths = sorted(os.path.join(cls.judged, name) for name in os.listdir(cls.judged))
            if cls.JUDGE_FILES and paths:
                faults = judges.missing() or (judges.compose_faults(paths) +
                                              judges.schema_faults(paths))
                if faults:
                    raise AssertionError("files the judges refuse:\n" + "\n".join(
                        faults if isinstance(faults, list) else [faults]))
        finally:
            shutil.rmtree(cls.judged)

    def keep_for_the_judges(self, args, run, cwd):
        """The compose file that a successful run of recreate mode wrote, kept for
        tearDownClass. The default mode's files are as they always were, whatever the judges
        say."""
        words = [a if isinstance(a, bytes) else a.encode() for a in args]
        if run.code != 0 or b"-full" not in words:
            return
        output = words[words.index(b"-o") + 1] if b"-o" in words[:-1] else b"docker-compose.yml"
        if output == b"-" and b"-full" in words:
            text = run.stdout
        else:
            path = os.path.join(cwd.encode(), output)
            if not os.path.isfile(path):
                return
            with open(path, "rb") as file:
                text = file.read()
        if not text.startswith((b"services:", b"networks:", b"volumes:", b"secrets:",
                                b"configs:", b"version:")):
            return
        name = "%s-%03d.yml" % (self.id().rsplit(".", 1)[-1], len(os.listdir(self.judged)))
        with open(os.path.join(self.judged, name), "wb") as file:
            file.write(text)

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix=self.TEMP_PREFIX)
        self.addCleanup(shutil.rmtree, self.dir)

    def path_in(self, *parts):
        return os.path.join(self.dir, *parts)

    def read(self, name):
        """The bytes of a file in the test's directory."""
        with open(self.path_in(name), "rb") as file:
            return file.read()

    def host_path(self, path):
        """The name under which the program sees a path of this machine."""
        return path

    def set_search_path(self, environment, path):
        """`path` replaces PATH (UNSET removes it); None puts the fake client alone on it."""
        if path is UNSET:
            del environment["PATH"]
        else:
            environment["PATH"] = FAKE_DIR if path is None else path

    def command(self, args, argv0):
        """The argument list that starts the program, and the executable to start."""
        if EMULATOR:
            # The emulator's -0 keeps the program's own argv[0], which the usage text shows.
            return [*EMULATOR, "-0", argv0 or PROGRAM, PROGRAM, *args], EMULATOR[0]
        return [argv0 or PROGRAM, *args], PROGRAM

    def run_program(self, args=(), scenario=(), path=None, cwd=None, argv0=None, env=None,
                    stdout=None):
        """Runs the program with the fake docker playing `scenario`; `env` is added last.
        `stdout`, an open file, takes the program's standard output in place of a pipe."""
        scenario_path = self.path_in("scenario")
        log_path = self.path_in("calls.log")
        if os.path.exists(log_path):
            os.remove(log_path)
        with open(scenario_path, "w", encoding="ascii", newline="\n") as file:
            file.write("".join(line + "\n" for line in scenario))
        environment = dict(os.environ, FAKE_DOCKER_SCENARIO=self.host_path(scenario_path),
                           FAKE_DOCKER_LOG=self.host_path(log_path))
        self.set_search_path(environment, path)
        environment.update(env or {})
        argv, executable = self.command(args, argv0)
        outputs = (dict(stdout=stdout, stderr=subprocess.PIPE) if stdout else
                   dict(capture_output=True))
        process = subprocess.run(argv, executable=executable, env=environment,
                                 cwd=cwd or self.dir, timeout=120, **outputs)
        run = Run(process, log_path)
        if self.JUDGE_FILES:
            self.keep_for_the_judges(args, run, cwd or self.dir)
        return run

    def assertListing(self, run, expected):
        self.assertEqual((run.stdout, run.stderr, run.code), (expected, b"", 0))


class OptionsTest(CliTest):
    def test_help_writes_only_the_usage_text(self):
        for args in (["-h"], ["--help"], ["-help=1"], ["--h"], ["-s", "web", "-h", "-x"]):
            with self.subTest(args=args):
                run = self.run_program(args, ps(b"c1 web nginx shop"))
                self.assertEqual((run.stdout, run.stderr, run.code), (b"", usage(PROGRAM.encode()), 0))
                self.assertEqual(run.calls, [])

    def test_option_errors_write_the_message_and_the_usage_text(self):
        cases = [
            (["-s"], b"flag needs an argument: -s"),
            (["-s", "web", "-o"], b"flag needs an argument: -o"),
            (["-x"], b"flag provided but not defined: -x"),
            (["-S", "web"], b"flag provided but not defined: -S"),
            (["--stack=web"], b"flag provided but not defined: -stack"),
            (["---s"], b"bad flag syntax: ---s"),
            (["-=x"], b"bad flag syntax: -=x"),
            (["-s", "web", "--=x", "-h"], b"bad flag syntax: --=x"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                run = self.run_program(args, ps(b"c1 web nginx shop"))
                self.assertEqual(run.stdout, b"")
                self.assertEqual(run.stderr, message + b"\n" + usage(PROGRAM.encode()))
                self.assertEqual(run.code, 2)
                self.assertEqual(run.calls, [])

    def test_usage_names_the_program_as_invoked(self):
        for argv0 in ("recompose", "./odd name/recompose", ""):
            with self.subTest(argv0=argv0):
                run = self.run_program(["-h"], argv0=argv0 or None)
                self.assertEqual(run.stderr, usage((argv0 or PROGRAM).encode()))

    def test_stack_name_is_looked_up_exactly(self):
        cases = [
            (["-s", "Web"], b"Web"),
            (["--s=web2", "--o=out.yml"], b"web2"),
            (["-s=a=b"], b"a=b"),
            (["-s", "-o"], b"-o"),
            (["-s", "a", "-s", "b"], b"b"),
            (["-s", " web"], b" web"),
        ]
        for args, name in cases:
            with self.subTest(args=args):
                run = self.run_program(args, ps(b"c1 web nginx web") + [ANY_INSPECTION])
                self.assertFatal(run, b"Stack or project '" + name + b"' not found.")
                # Every container was listed and inspected before the lookup.
                self.assertEqual(run.calls, [ps_call(), inspect_call(b"c1")])

    def test_empty_or_ignored_stack_name_means_listing(self):
        for args in ([], ["-s="], ["-s", ""], ["web", "-s", "web"], ["--", "-s", "web"],
                     ["-", "-s", "web"], ["-o", "out.yml"]):
            with self.subTest(args=args):
                run = self.run_program(args, ps(b"c1 web nginx web") + [ANY_INSPECTION])
                self.assertListing(run, listing(b"web"))
                self.assertFalse(os.path.exists(self.path_in("out.yml")))


class FullOptionTest(CliTest):
    """-full is a boolean flag and -version acts like -h; what recreate mode then runs is checked
    by FullExportTest."""

    SCENARIO = ps(b"c1 web nginx web") + [ANY_INSPECTION]

    def test_full_is_a_boolean_flag_that_never_takes_the_next_argument(self):
        full = [engine_question_call(), full_ps_call()]
        each = [ps_call(), inspect_call(b"c1")]
        cases = [
            (["-full"], full), (["--full"], full), (["-full=1"], full), (["-full=t"], full),
            (["-full=T"], full), (["-full=true"], full), (["--full=TRUE"], full),
            (["-full=True"], full), (["-full=0"], each), (["-full=f"], each), (["-full=F"], each),
            (["-full=false"], each), (["-full=FALSE"], each), (["--full=False"], each),
            (["-full", "-full=0"], each), (["-full=0", "-full"], full),
            (["-full", "-o", "out.yml"], full),
            (["-s", "", "-full"], full),
        ]
        for args, calls in cases:
            with self.subTest(args=args):
                run = self.run_program(args, self.SCENARIO)
                self.assertListing(run, listing(b"web"))
                self.assertEqual(run.calls, calls)
                self.assertFalse(os.path.exists(self.path_in("out.yml")))

    def test_full_as_a_value_or_after_the_end_of_the_options(self):
        for args, name in ((["-s", "-full"], b"-full"), (["-s", "--full=x"], b"--full=x"),
                           (["-s", "-version"], b"-version")):
            with self.subTest(args=args):
                run = self.run_program(args, self.SCENARIO)
                self.assertFatal(run, b"Stack or project '" + name + b"' not found.")
                self.assertEqual(run.calls, [ps_call(), inspect_call(b"c1")])
        for args in (["--", "-full", "-s", "web"], ["web", "-full"]):
            with self.subTest(args=args):
                run = self.run_program(args, self.SCENARIO)
                self.assertListing(run, listing(b"web"))
                self.assertEqual(run.calls, [ps_call(), inspect_call(b"c1")])

    def test_a_bad_value_for_full_is_an_option_error(self):
        for value in ("", "yes", "2", "tRUE", "true ", "1=1", "-s"):
            with self.subTest(value=value):
                run = self.run_program(["-s", "web", "-full=" + value, "-h"], self.SCENARIO)
                self.assertEqual(run.stdout, b"")
                self.assertEqual(run.stderr, b'invalid boolean value "' + value.encode() +
                                 b'" for -full: parse error\n' + usage(PROGRAM.encode()))
                self.assertEqual(run.code, 2)
                self.assertEqual(run.calls, [])

    def test_version_prints_the_project_version_at_its_place_in_the_parse(self):
        version = b"recompose " + project_version() + b"\n"
        for args in (["-version"], ["--version"], ["-version="], ["--version=false"],
                     ["-full", "-s", "web", "-version", "-x"], ["-version", "-h"]):
            with self.subTest(args=args):
                run = self.run_program(args, self.SCENARIO)
                self.assertEqual((run.stdout, run.stderr, run.code), (version, b"", 0))
                self.assertEqual(run.calls, [])
        for args, stderr in ((["-h", "-version"], b""),
                             (["-x", "-version"], b"flag provided but not defined: -x\n"),
                             (["-full=no", "-version"],
                              b'invalid boolean value "no" for -full: parse error\n')):
            with self.subTest(args=args):
                run = self.run_program(args, self.SCENARIO)
                self.assertEqual((run.stdout, run.stderr), (b"", stderr + usage(PROGRAM.encode())))
                self.assertEqual(run.code, 0 if args[0] == "-h" else 2)
                self.assertEqual(run.calls, [])


PODMAN_LISTING_TEMPLATE = (b'{{.ID}} {{.Names}} {{.Image}} '
                           b'{{index .Labels "com.docker.compose.project"}} '
                           b'{{index .Labels "com.docker.stack.namespace"}}')
PODMAN_NOTES = (START_ORDER_NOTE +
                b"Note: podman shows no difference between an address asked for and one it "
                b"assigned: up from the file lets podman assign every address\n"
                b"Note: podman does not show sysctls, domainname, mac_address, a volume's nocopy, "
                b"a network's ip_range or the log options: the file holds none of them\n")
# Texts of podman's own values, none of which a file exported from podman may hold.
PODMAN_NOISE = (b"runtime:", b"ipc:", b"pid:", b"shm_size: 64000k", b"pids_limit: 2048",
                b"stop_signal: \"15\"", b": 0s\n", b"mem_swappiness", b"logging", b"TERM=",
                b"container=", b"HOSTNAME=", b"timeout: 30s", b"retries: 3", b"tmpcopyup",
                b"io.podman", b"cpu_period", b"cpu_quota", b"network_mode: bridge", b"rprivate",
                b"working_dir: /\n", b"CAP_", b"host-local", b"isolate:", b"attachable",
                b"- /tmp\n")
# What podman's own `info` printed for the docker client's question (tests/data/capture-podman.sh).
PODMAN_REFUSAL = ("info print " + escape(open(os.path.join(DATA, "podman-info.txt"), "rb").read()
                                         .split(b"\nexit status")[0] + b"\n"))


def podman_scenario(view):
    """The podman-shop capture as one client saw it: "api" (the docker client on podman's API
    service), or "podman" (a `docker` that runs podman, which fails the docker client's question
    and answers podman's own)."""
    folder = os.path.join(DATA, "podman-shop", view)

    def load(name):
        with open(os.path.join(folder, name), "rb") as file:
            return file.read()

    scenario = ps(*load("ps.txt").splitlines())
    # podman gives a container's network by its name, in place of an ID.
    for kind, key in (("containers", "Id"), ("images", "Id"), ("networks", "Name"),
                      ("volumes", "Name")):
        for value in json.loads(load(kind + ".json")):
            # podman's own network layout spells its keys in lower case.
            name = value.get(key, value.get(key.lower()))
            scenario.append("%s object %s %s" % (kind, name, escape(compact(value))))
    if view == "api":
        scenario.append("info print " + escape(load("info.txt")))
    else:
        scenario += [PODMAN_REFUSAL, "info exit 125",
                     "podman-info print " + escape(load("info.txt"))]
    return scenario


class ListingTest(CliTest):
    def test_passes_the_templates_to_docker_byte_for_byte(self):
        # The templates are an interface: what the client gets must be this file's copies, the
        # only ones in the tests, exactly.
        run = self.run_program([], ps(b"c1 web nginx shop") + [ANY_INSPECTION])
        self.assertListing(run, listing(b"shop"))
        self.assertEqual([call[:3] for call in run.calls],
                         [[b"ps", b"--format", LISTING_TEMPLATE],
                          [b"inspect", b"--format", INSPECTION_TEMPLATE]])

    def test_no_containers(self):
        run = self.run_program()
        self.assertListing(run, NONE_FOUND)
        self.assertEqual(run.calls, [ps_call()])

    def test_containers_without_grouping_labels(self):
        run = self.run_program([], ps(b"c1 web nginx", b"c2 db postgres") + [ANY_INSPECTION])
        self.assertListing(run, NONE_FOUND)
        self.assertEqual(run.calls, [ps_call(), inspect_call(b"c1"), inspect_call(b"c2")])

    def test_groups_by_namespace_then_project_in_byte_order(self):
        lines = [
            b"c1 shop_web_1 nginx shop ",
            b"c2 shop_db_1 postgres shop",
            b"c3 shop_cache_1 redis shop  ",
            b"c4 svc.1 nginx compose swarm",  # the namespace wins over the project
            b"c5 lone alpine",
            b"",
            b"short line",
            b"c6 only-ns nginx  ns-only",  # the empty project vanishes between the blanks
            b"c7 x img alpha",
            b"c8 y img proj Beta more words",
            b"c1 dup img shop",  # a repeated ID is inspected again
        ]
        scenario = ps(*lines) + [inspect("c%d" % i, ["A=1"]) for i in range(1, 9)]
        run = self.run_program([], scenario)
        self.assertListing(run, listing(b"Beta", b"alpha", b"ns-only", b"shop", b"swarm"))
        ids = [b"c1", b"c2", b"c3", b"c4", b"c5", b"c6", b"c7", b"c8", b"c1"]
        self.assertEqual(run.calls, [ps_call()] + [inspect_call(i) for i in ids])

    @unittest.skipUnless(os.name == "posix", "POSIX pipes and signals")
    def test_closed_standard_output_does_not_change_the_exit_status(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        scenario = self.path_in("scenario")
        with open(scenario, "w") as file:
            file.write("".join(line + "\n" for line in ps(b"c1 web nginx shop") + [ANY_INSPECTION]))
        environment = dict(os.environ, FAKE_DOCKER_SCENARIO=scenario, PATH=FAKE_DIR,
                           FAKE_DOCKER_LOG=self.path_in("calls.log"))
        arguments, executable = self.command((), None)
        process = subprocess.run(arguments, executable=executable, env=environment, stdout=write_end,
                                 stderr=subprocess.PIPE, timeout=60)
        os.close(write_end)
        self.assertEqual((process.returncode, process.stderr), (0, b""))

    @unittest.skipUnless(os.path.exists("/dev/full"), "a device that is always full")
    def test_a_failed_write_to_standard_output_fails_the_run(self):
        reason = b": error writing to standard output: No space left on device"
        shop = ps(b"c1 web nginx shop") + [ANY_INSPECTION]
        cases = [([], shop, b"Error listing stacks"),
                 ([], [], b"Error listing stacks"),
                 (["-full"], shop, b"Error listing stacks"),
                 (["-version"], [], b"Error printing the version"),
                 # The file is written; the line that says so is lost.
                 (["-s", "shop", "-o", "out.yml"], shop, b"Error exporting stack shop")]
        for args, scenario, context in cases:
            with self.subTest(args=args, scenario=scenario):
                with open("/dev/full", "wb") as full:
                    run = self.run_program(args, scenario, stdout=full)
                run.stdout = b""
                self.assertFatal(run, context + reason)

    @unittest.skipUnless(sys.platform.startswith("linux"), "reads /proc/self/status")
    def test_the_client_starts_with_sigpipe_at_its_default(self):
        # The program ignores SIGPIPE for itself; a child that inherited that would not end when
        # its reader goes away. The fake client's listing names the disposition it found.
        run = self.run_program([], ["ps sigpipe c1 a img "] + [ANY_INSPECTION])
        self.assertListing(run, listing(b"default"))

    def test_reads_crlf_lines_and_a_last_line_without_line_feed(self):
        scenario = ps(b"c1 a img p1", end=b"\r\n") + ps(b"c2 b img p2", end=b"") + [ANY_INSPECTION]
        run = self.run_program([], scenario)
        self.assertListing(run, listing(b"p1", b"p2"))
        self.assertEqual(run.calls, [ps_call(), inspect_call(b"c1"), inspect_call(b"c2")])

    def test_keeps_key_bytes_unchanged(self):
        key = b"caf\xc3\xa9\xff\x01"
        run = self.run_program([], ps(b"c1 a img " + key) + [ANY_INSPECTION])
        self.assertListing(run, listing(key))

    def test_drains_output_larger_than_a_pipe_holds(self):
        scenario = ["ps repeat 300000 skipped line\\n"] + ps(b"c1 a img big") + [ANY_INSPECTION]
        run = self.run_program([], scenario)
        self.assertListing(run, listing(b"big"))
        self.assertEqual(run.calls, [ps_call(), inspect_call(b"c1")])

    def test_reads_a_line_of_the_longest_length(self):
        prefix = b"c1 n img p "
        key = b"k" * (65535 - len(prefix))
        # A carriage return before the line feed counts towards the length.
        for line, end in ((prefix + key, b"\n"), (prefix + key[1:], b"\r\n"), (prefix + key, b"")):
            with self.subTest(end=end):
                run = self.run_program([], ps(line, end=end) + [ANY_INSPECTION])
                self.assertListing(run, listing(line[len(prefix):]))

    def test_stops_at_a_line_that_is_too_long(self):
        too_long = b"c2 n img " + b"k" * (65536 - 9)
        for last in (b"\n", b""):
            with self.subTest(last=last):
                scenario = ps(b"c1 a img p1", too_long + last, b"c3 b img p3") + [ANY_INSPECTION]
                run = self.run_program([], scenario)
                self.assertFatal(run, b"Error fetching container list: line reader: token too long")
                self.assertEqual(run.calls, [ps_call(), inspect_call(b"c1")])


class FailureTest(CliTest):
    # The tables of runs that end in a fatal-error line (a failing client, a bad inspection, a file
    # that cannot be written) are in bad_input_test.py, which also checks that such a run leaves
    # every file alone: a new failure case goes into the table of its kind there.

    def test_fatal_line_carries_the_local_time(self):
        run = self.run_program([], ["ps exit 1"], env={"TZ": "XYZ-14"} if os.name == "posix" else {})
        self.assertFatal(run, b"Error fetching container list: exit status 1")
        stamp = datetime.datetime.strptime(FATAL_LINE.match(run.stderr).group(1).decode(),
                                           "%Y/%m/%d %H:%M:%S")
        zone = datetime.timezone(datetime.timedelta(hours=14)) if os.name == "posix" else None
        now = datetime.datetime.now(zone).replace(tzinfo=None)
        self.assertLess(abs((now - stamp).total_seconds()), 120)


class ExportTest(CliTest):
    SAMPLE_LISTING = ps(b"c1 shop-web-1 nginx:1.25 shop", b"c2 shop-db-1 postgres:16 shop")
    SAMPLE_INSPECTIONS = [inspect("c1", ["APP_ENV=production", "PORT=8080"], ["shop_default"]),
                          inspect("c2", None, [])]
    SAMPLE_FILE = (b"services:\n"
                   b"  shop-db-1:\n"
                   b"    image: postgres:16\n"
                   b"  shop-web-1:\n"
                   b"    environment:\n"
                   b"    - APP_ENV=production\n"
                   b"    - PORT=8080\n"
                   b"    image: nginx:1.25\n"
                   b"    networks:\n"
                   b"    - shop_default\n")

    def test_writes_the_stack_to_the_default_file(self):
        run = self.run_program(["-s", "shop"], self.SAMPLE_LISTING + self.SAMPLE_INSPECTIONS)
        self.assertExported(run, b"shop", b"docker-compose.yml")
        self.assertEqual(self.read("docker-compose.yml"), self.SAMPLE_FILE)
        self.assertEqual(run.calls, [ps_call(), inspect_call(b"c1"), inspect_call(b"c2")])

    def test_writes_the_named_file_and_replaces_a_longer_one_whole(self):
        with open(self.path_in("out.yml"), "wb") as file:
            file.write(b"x" * 100000)
        run = self.run_program(["--s=shop", "--o=out.yml"],
                               self.SAMPLE_LISTING + self.SAMPLE_INSPECTIONS)
        self.assertExported(run, b"shop", b"out.yml")
        self.assertEqual(self.read("out.yml"), self.SAMPLE_FILE)

    @unittest.skipUnless(os.name == "posix", "POSIX permission bits")
    def test_creates_the_file_with_mode_0644(self):
        # Under umask 000 nothing masks the mode asked for: it must be 0644 itself.
        for umask in (0o022, 0o000):
            with self.subTest(umask=oct(umask)):
                target = self.path_in("docker-compose.yml")
                if os.path.exists(target):
                    os.remove(target)
                old = os.umask(umask)
                try:
                    run = self.run_program(["-s", "shop"],
                                           self.SAMPLE_LISTING + self.SAMPLE_INSPECTIONS)
                finally:
                    os.umask(old)
                self.assertEqual(run.code, 0)
                self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o644)

    def test_services_come_from_the_stack_alone(self):
        # c3's image is the two characters "", which must be quoted to read back as itself.
        scenario = ps(b"c1 web nginx:1 other", b"c2 web nginx:2 shop", b'c3 app "" shop',
                      b"c4 web nginx:3 shop", b"c5 swarm redis shop ns") + [
            inspect("c1", ["X=1"]),
            inspect("c2", ["A=1"], ["front", "back"]),
            inspect("c3", ["A=1", "A=2", "A=1", "OPTS=-a  -b", "MOTD=one\ntwo"], ["n", "n"]),
            inspect("c4", None, []),
            inspect("c5", None, []),
        ]
        run = self.run_program(["-s", "shop"], scenario)
        self.assertExported(run, b"shop", b"docker-compose.yml")
        self.assertEqual(self.read("docker-compose.yml"),
                         b"services:\n"
                         b"  app:\n"
                         b"    environment:\n"
                         b"    - A=1\n"
                         b"    - A=2\n"
                         b"    - A=1\n"
                         b"    - OPTS=-a  -b\n"
                         b"    - |-\n"
                         b"      MOTD=one\n"
                         b"      two\n"
                         b"    image: '\"\"'\n"
                         b"    networks:\n"
                         b"    - \"n\"\n"
                         b"    - \"n\"\n"
                         b"  web:\n"
                         b"    image: nginx:3\n")

    def test_a_stack_known_only_by_its_namespace(self):
        scenario = ps(b"c1 svc.1.x redis:7  shop") + [inspect("c1", None, ["shop_net"])]
        run = self.run_program(["-s", "shop"], scenario)
        self.assertExported(run, b"shop", b"docker-compose.yml")
        self.assertEqual(self.read("docker-compose.yml"),
                         b"services:\n  svc.1.x:\n    image: redis:7\n    networks:\n    - shop_net\n")

    @unittest.skipUnless(os.name == "posix", "POSIX permission bits")
    def test_read_only_file_is_refused(self):
        if os.geteuid() == 0:
            self.skipTest("permission bits do not stop root")
        with open(self.path_in("ro.yml"), "wb") as file:
            file.write(b"old\n")
        os.chmod(self.path_in("ro.yml"), 0o444)
        with self.assertFilesUnchanged():
            run = self.run_program(["-s", "shop", "-o", "ro.yml"],
                                   self.SAMPLE_LISTING + self.SAMPLE_INSPECTIONS)
        self.assertFatal(run, b"Error exporting stack shop: error writing to file ro.yml: "
                              b"open ro.yml: Permission denied")


class FullExportTest(CliTest):
    """Recreate mode against a project captured from a real engine (tests/data/recreate-shop:
    docker-compose 1.29.2 brought up its compose.yml, built from its Dockerfile, and docker 20.10
    inspected it)."""

    SHOP = b"shop"
    SHOP_IDS = [b"79daf59e3344", b"a74c9f8b9d10"]
    SHOP_FILE = (b"networks:\n"
                 b"  back: {}\n"
                 b"  front: {}\n"
                 b"services:\n"
                 b"  db:\n"
                 b"    command:\n"
                 b"    - sh\n"
                 b"    - -c\n"
                 b"    - trap 'exit 0' TERM; sleep 86400 & wait\n"
                 b"    image: e2e/busybox:1.36\n"
                 b"    networks:\n"
                 b"    - back\n"
                 b"    volumes:\n"
                 b"    - data:/var/lib/db\n"
                 b"  web:\n"
                 b"    environment:\n"
                 b"    - DB_HOST=db\n"
                 b"    - PRICE=$$5\n"
                 b"    image: shop/web:1\n"
                 b"    networks:\n"
                 b"      back:\n"
                 b"        aliases:\n"
                 b"        - api\n"
                 b"      front: {}\n"
                 b"    ports:\n"
                 b"    - 127.0.0.1:8080:8080\n"
                 b"    restart: unless-stopped\n"
                 b"volumes:\n"
                 b"  data: {}\n")

    def shop_calls(self):
        """The commands that an export of the shop runs, in order."""
        images = [image["Id"].encode() for image in fixture_objects("recreate-shop", "images.json")]
        networks = {n["Name"]: n["Id"].encode()
                    for n in fixture_objects("recreate-shop", "networks.json")}
        return [engine_question_call(), full_ps_call(),
                [b"inspect"] + self.SHOP_IDS,
                # Each distinct image, network and named volume once, in the order first used.
                [b"image", b"inspect"] + images,
                [b"network", b"inspect", networks["shop_back"], networks["shop_front"]],
                [b"volume", b"inspect", b"shop_data"]]

    def test_writes_the_stack_from_one_command_of_each_kind(self):
        run = self.run_program(["-full", "-s", "shop"], full_scenario("recreate-shop"))
        self.assertExported(run, self.SHOP, b"docker-compose.yml", notes=START_ORDER_NOTE)
        self.assertEqual(self.read("docker-compose.yml"), self.SHOP_FILE)
        self.assertEqual(run.calls, self.shop_calls())

    def test_inspects_the_named_stack_alone_and_replaces_a_longer_file_whole(self):
        # Containers of other stacks are listed, never inspected: they have no objects here.
        scenario = full_scenario("recreate-shop") + ps(b"f1 other_web_1 nginx other",
                                                       b"f2 svc.1.x redis shop ns")
        with open(self.path_in("out.yml"), "wb") as file:
            file.write(b"x" * 100000)
        run = self.run_program(["--s=shop", "--o=out.yml", "--full=true"], scenario)
        self.assertExported(run, self.SHOP, b"out.yml", notes=START_ORDER_NOTE)
        self.assertEqual(self.read("out.yml"), self.SHOP_FILE)
        self.assertEqual(run.calls[2:], self.shop_calls()[2:])

    def test_tells_what_the_file_cannot_hold_after_the_success_line(self):
        def shop(change):
            """The captured shop, each container changed by `change(service, inspection)`."""
            scenario = [line for line in full_scenario("recreate-shop")
                        if not line.startswith("containers ")]
            for container in fixture_objects("recreate-shop", "containers.json"):
                change(container["Config"]["Labels"]["com.docker.compose.service"], container)
                scenario.append("containers object %s %s"
                                % (container["Id"], escape(compact(container))))
            return scenario

        def built(names):
            def change(service, container):
                if service in names:
                    container["Config"]["Image"] = names[service]
            return change

        def compose_v2(service, container):
            container["Config"]["Labels"]["com.docker.compose.depends_on"] = (
                "db:service_started:false" if service == "web" else "")

        def v2_built(service, container):
            compose_v2(service, container)
            built({"db": "shop-db:latest"})(service, container)

        def built_by(service):
            return (b"Note: service " + service + b" was built by compose: its build: section "
                    b"did not come back, only its image\n")

        cases = [
            ("docker-compose 1.x", built({}), START_ORDER_NOTE),
            ("a service built by docker-compose 1.x", built({"web": "shop_web"}),
             START_ORDER_NOTE + built_by(b"web")),
            ("compose v2, a service built", v2_built, built_by(b"db")),
            ("two built", built({"web": "shop_web", "db": "shop-db"}),
             START_ORDER_NOTE + b"Note: services db, web were built by compose: their build: "
             b"sections did not come back, only their images\n"),
            ("compose v2, which records the order", compose_v2, b""),
            ("a stopped service", lambda service, c: c["State"].update(
                Running=service != "db", Status="running" if service != "db" else "exited"),
             START_ORDER_NOTE + b"Note: service db has containers that are not running: up from "
             b"the file starts them\n"),
            ("an image named like another service's", built({"web": "shop_db"}), START_ORDER_NOTE),
        ]
        for what, change, notes in cases:
            with self.subTest(what):
                run = self.run_program(["-full", "-s", "shop", "-o", "out.yml"], shop(change))
                self.assertExported(run, self.SHOP, b"out.yml", notes=notes)

    def test_a_thousand_replicas_take_one_inspection(self):
        # Far below the system's limit: nothing is split.
        scenario, ids = replica_scenario(1100)
        run = self.run_program(["-full", "-s", "shop"], scenario)
        self.assertExported(run, self.SHOP, b"docker-compose.yml")
        self.assertEqual(self.read("docker-compose.yml"), REPLICA_FILE % 1100)
        self.assertEqual(len(run.calls), 6)
        self.assertEqual(run.calls[2], [b"inspect"] + ids)

    def test_a_dash_writes_the_file_to_standard_output_and_the_success_line_to_stderr(self):
        run = self.run_program(["-full", "-s", "shop", "-o", "-"], full_scenario("recreate-shop"))
        self.assertEqual((run.stdout, run.stderr, run.code),
                         (self.SHOP_FILE,
                          success_line(self.SHOP, TO_STANDARD_OUTPUT) + START_ORDER_NOTE, 0))
        self.assertEqual(sorted(os.listdir(self.dir)), ["calls.log", "scenario"])
        self.assertEqual(run.calls, self.shop_calls())

    @unittest.skipUnless(os.path.exists("/dev/full"), "a device that is always full")
    def test_a_failed_write_to_standard_output_ends_the_run_without_the_success_line(self):
        with open("/dev/full", "wb") as full:
            run = self.run_program(["-full", "-s", "shop", "-o", "-"],
                                   full_scenario("recreate-shop"), stdout=full)
        run.stdout = b""
        self.assertFatal(run, b"Error exporting stack shop: error writing to standard output: "
                              b"No space left on device")

    def test_without_full_a_dash_stays_a_file_name(self):
        run = self.run_program(["-s", "shop", "-o", "-"], ps(b"c1 web nginx shop") + [ANY_INSPECTION])
        self.assertIn(b"\n  web:\n", self.assertExported(run, self.SHOP, "-"))
        # Scripts read the default mode's line: its words stay as they always were.
        self.assertEqual(run.stdout,
                         b"docker-compose.yml generated successfully for stack 'shop' in -\n")
        self.assertEqual(run.calls, [ps_call(), inspect_call(b"c1")])

    def test_the_engines_own_pools_decide_which_subnets_are_its_own(self):
        # The shop's networks, 172.18.0.0/16 and 172.19.0.0/16, are blocks of the stock pools.
        pools = [
            ([{"Base": "172.16.0.0/12", "Size": 16}], self.SHOP_FILE),
            ([{"Base": "10.10.0.0/16", "Size": 24}, {"Base": "fd00:1::/48", "Size": 64}],
             self.SHOP_FILE.replace(
                 b"  back: {}\n  front: {}\n",
                 b"  back:\n    ipam:\n      config:\n      - subnet: 172.19.0.0/16\n"
                 b"  front:\n    ipam:\n      config:\n      - subnet: 172.18.0.0/16\n")),
        ]
        for engine_pools, expected in pools:
            with self.subTest(pools=engine_pools):
                info = {"Swarm": {"ControlAvailable": False}, "LoggingDriver": "json-file",
                        "DefaultAddressPools": engine_pools}
                scenario = [line for line in full_scenario("recreate-shop")
                            if not line.startswith("info ")] + ["info print " + escape(compact(info))]
                run = self.run_program(["-full", "-s", "shop"], scenario)
                self.assertEqual(self.assertExported(run, self.SHOP, b"docker-compose.yml",
                                                     notes=START_ORDER_NOTE), expected)
                self.assertEqual(run.calls, self.shop_calls())

    def test_a_stack_that_is_not_there_runs_the_listing_alone(self):
        for args in (["-full", "-s", "Shop"], ["-s", "Shop", "-full", "-o", "out.yml"]):
            with self.subTest(args=args):
                run = self.run_program(args, full_scenario("recreate-shop"))
                self.assertFatal(run, b"Stack or project 'Shop' not found.")
                self.assertEqual(run.calls, [engine_question_call(), full_ps_call()])
                self.assertEqual(sorted(os.listdir(self.dir)), ["calls.log", "scenario"])


class LookupTest(CliTest):
    NOT_FOUND = b'Error fetching container list: exec: "docker": executable file not found in $PATH'
    RELATIVE = (b'Error fetching container list: exec: "docker": '
                b"cannot run executable found relative to current directory")

    def make_dir(self, name):
        os.makedirs(self.path_in(name), exist_ok=True)
        return self.path_in(name)

    def copy_fake(self, name):
        shutil.copy(os.path.join(FAKE_DIR, FAKE_NAME), os.path.join(self.make_dir(name), FAKE_NAME))

    def test_no_search_path(self):
        for path in ("", UNSET):
            with self.subTest(path=path):
                run = self.run_program([], path=path)
                self.assertFatal(run, self.NOT_FOUND)
                self.assertEqual(run.calls, [])

    def test_skips_directories_and_files_without_execute_bits(self):
        os.makedirs(self.path_in("has-dir", FAKE_NAME))
        with open(os.path.join(self.make_dir("has-file"), FAKE_NAME), "wb") as file:
            file.write(b"#!/bin/sh\necho c1 a img wrong\n")
        os.chmod(os.path.join(self.path_in("has-file"), FAKE_NAME), 0o644)
        searched = [self.path_in("missing"), self.path_in("has-dir"), self.path_in("has-file")]
        run = self.run_program([], ps(b"c1 a img right") + [ANY_INSPECTION],
                               path=os.pathsep.join(searched + [FAKE_DIR]))
        self.assertListing(run, listing(b"right"))
        run = self.run_program([], path=os.pathsep.join(searched))
        self.assertFatal(run, self.NOT_FOUND)

    def test_refuses_a_match_through_the_current_directory(self):
        self.copy_fake("rel")
        shutil.copy(os.path.join(FAKE_DIR, FAKE_NAME), self.path_in(FAKE_NAME))
        for path in ("rel", "./rel", os.pathsep + FAKE_DIR, FAKE_NAME + os.pathsep + "rel"):
            with self.subTest(path=path):
                run = self.run_program([], path=path)
                self.assertFatal(run, self.RELATIVE)
                self.assertEqual(run.calls, [])

    def test_relative_entries_without_a_match_do_not_matter(self):
        self.make_dir("empty")
        run = self.run_program([], path=os.pathsep.join(["empty", "nowhere", FAKE_DIR]))
        self.assertListing(run, NONE_FOUND)

    @unittest.skipUnless(os.name == "posix", "POSIX exec semantics")
    @unittest.skipIf(EMULATOR, "qemu-user runs posix_spawn's child as a fork, which reports a failed "
                     "exec as exit status 127")
    def test_reports_a_program_that_cannot_start(self):
        bad = os.path.join(self.make_dir("bad"), "docker")
        with open(bad, "wb") as file:
            file.write(b"\x7fELF not really\n")
        os.chmod(bad, 0o755)
        run = self.run_program([], path=self.path_in("bad") + os.pathsep + FAKE_DIR)
        self.assertFatal(run, b"Error fetching container list: fork/exec " + bad.encode() +
                         b": Exec format error")


# --- Swarm stacks in recreate mode: the manager question, the stacks only a manager lists, and
# the stack file from the manager's definitions (the fake's swarm block answers them).

SWARM_DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "swarm")


def swarm_capture(name):
    with open(os.path.join(SWARM_DATA, name), "rb") as file:
        return file.read()


def swarm_manager(stack="full", stacks=(b"full",)):
    """Scenario directives of a manager that runs the captured stack `stack`."""
    services = json.loads(swarm_capture(stack + "-services.json"))
    networks = json.loads(swarm_capture(stack + "-networks.json"))
    directives = ["info print " + escape(swarm_capture("manager-info.json")),
                  "stacks print " + escape(b"".join(name + b"\n" for name in stacks)),
                  "service-ls print " + escape("".join(s["ID"][:12] + "\n" for s in services)
                                               .encode())]
    directives += ["services object %s %s" % (s["ID"][:12], escape(json.dumps(s).encode()))
                   for s in services]
    directives += ["networks object %s %s" % (n["Id"], escape(json.dumps(n).encode()))
                   for n in networks]
    return directives


def swarm_calls(stack="full"):
    """What a manager's export of the captured stack runs after the listing."""
    services = json.loads(swarm_capture(stack + "-services.json"))
    networks = json.loads(swarm_capture(stack + "-networks.json"))
    return [[b"stack", b"ls", b"--format", b"{{.Name}}"],
            [b"service", b"ls", b"--filter",
             b"label=com.docker.stack.namespace=" + stack.encode(), b"-q"],
            [b"service", b"inspect", *(s["ID"][:12].encode() for s in services)],
            [b"network", b"inspect", *(n["Id"].encode() for n in networks)]]


# A task of the stack on this node, and a compose project beside it. The listing reads the
# task's namespace as its project: only its full inspection shows the namespace label.
SWARM_TASKS = ps(b"t1 full_web.1.x swarm/busybox:1.36  full", b"c1 shop_db_1 busybox shop")
TASK_INSPECTIONS = [
    "containers object t1 " + json.dumps({"Id": "t1", "Name": "/full_web.1.x", "Image": "sha256:b",
                                          "Config": {"Labels": {
                                              "com.docker.stack.namespace": "full"}}}),
    'images object sha256:b {"Id": "sha256:b"}']
TASK_INSPECTION_CALLS = [[b"inspect", b"t1"], [b"image", b"inspect", b"sha256:b"]]
QUESTION_FAILS = ["info exit 125"]


class SwarmTest(CliTest):
    def test_listing_on_a_manager_adds_the_stacks_that_only_services_show(self):
        run = self.run_program(["-full"], SWARM_TASKS + swarm_manager(stacks=[b"full", b"far"]))
        self.assertListing(run, listing(b"far", b"full", b"shop"))
        self.assertEqual(run.calls, [engine_question_call(), full_ps_call(), swarm_calls()[0]])

    def test_listing_elsewhere_asks_the_question_only(self):
        for scenario in (SWARM_TASKS, SWARM_TASKS + QUESTION_FAILS):
            with self.subTest(scenario=scenario):
                run = self.run_program(["-full"], scenario)
                self.assertListing(run, listing(b"full", b"shop"))
                self.assertEqual(run.calls, [*engine_question_calls(scenario), full_ps_call()])

    def test_without_full_nothing_changes_on_a_manager(self):
        run = self.run_program([], SWARM_TASKS + swarm_manager() + [ANY_INSPECTION])
        self.assertListing(run, listing(b"full", b"shop"))
        self.assertEqual(run.calls, [ps_call(), inspect_call(b"t1"), inspect_call(b"c1")])

    def test_a_manager_exports_the_whole_stack_as_a_swarm_file(self):
        # Exported also where no task of the stack runs on this node.
        for tasks in (SWARM_TASKS, ps(b"c1 shop_db_1 busybox shop")):
            with self.subTest(tasks=tasks):
                run = self.run_program(["-full", "-s", "full", "-o", "stack.yml"],
                                       tasks + swarm_manager())
                self.assertListing(run, b"docker-compose.yml generated successfully for stack "
                                   b"'full' in stack.yml\n")
                with open(self.path_in("stack.yml"), "rb") as file:
                    self.assertEqual(file.read(), swarm_capture("full-stack.yml"))
                self.assertEqual(run.calls, [engine_question_call(), full_ps_call(), *swarm_calls()])

    def test_a_manager_writes_the_stack_file_to_standard_output(self):
        run = self.run_program(["-full", "-s", "full", "-o", "-"], SWARM_TASKS + swarm_manager())
        self.assertEqual((run.stdout, run.stderr, run.code),
                         (swarm_capture("full-stack.yml"),
                          success_line(b"full", TO_STANDARD_OUTPUT), 0))
        self.assertFalse(os.path.exists(self.path_in("-")))

    def test_a_node_that_is_no_manager_refuses_a_swarm_stack(self):
        for scenario in (SWARM_TASKS, SWARM_TASKS + QUESTION_FAILS):
            with self.subTest(scenario=scenario):
                run = self.run_program(["-full", "-s", "full"], scenario + TASK_INSPECTIONS)
                self.assertFatal(run, b"Stack full is a swarm stack: export it with -full on a "
                                 b"manager node")
                self.assertEqual(run.calls, [*engine_question_calls(scenario), full_ps_call(),
                                             *TASK_INSPECTION_CALLS])
                self.assertFalse(os.path.exists(self.path_in("docker-compose.yml")))

    def test_failures_of_the_managers_commands_end_the_run_without_a_file(self):
        manager = SWARM_TASKS + swarm_manager()
        cases = [
            (["info print maybe\\n"], [], b"Error asking the engine: docker info: output is "
             b"not JSON"),
            (manager + ["stacks exit 1"], ["-s", "full"], b"Error fetching stack list: docker "
             b"stack ls: exit status 1"),
            (manager + ["service-ls exit 1"], ["-s", "full"], b"Error inspecting stack full: "
             b"docker service ls: exit status 1"),
            (manager + ["services print [\\n"], ["-s", "full"], b"Error inspecting stack full: "
             b"docker service inspect: output is not JSON"),
            (manager + ["networks exit 1"], ["-s", "full"], b"Error inspecting stack full: "
             b"docker network inspect: exit status 1"),
        ]
        for scenario, args, message in cases:
            with self.subTest(message=message):
                run = self.run_program(["-full", *args], scenario)
                self.assertFatal(run, message)
                self.assertFalse(os.path.exists(self.path_in("docker-compose.yml")))

# --- End of the swarm stacks' tests.


# --- Containers exported by name, from the captured inspections of loose containers.

def engine_scenario(change=None):
    """The captured engine's containers (tests/data/capture-engine.sh), each under its ID, its
    name and its name with "/", with their images, networks, volumes and log driver; `change`
    may alter each container's object first."""
    scenario = []
    for c in fixture_objects(".", "engine-containers.json"):
        if change:
            change(c)
        for key in (c["Id"], c["Name"][1:], c["Name"]):
            scenario.append("containers object %s %s" % (key, escape(compact(c))))
    for kind, name, key in (("images", "engine-images.json", "Id"),
                            ("networks", "engine-networks.json", "Id"),
                            ("volumes", "engine-volumes.json", "Name")):
        for value in fixture_objects(".", name):
            scenario.append("%s object %s %s" % (kind, value[key], escape(compact(value))))
    with open(os.path.join(DATA, "engine-info.json"), "rb") as file:
        scenario.append("info print " + escape(file.read()))
    return scenario


def containers_line(names, path):
    """The success line of -full NAME...: "-" is standard output, as -full takes it."""
    noun = b"container " if len(names) == 1 else b"containers "
    where = b" to standard output" if path == b"-" else b" in " + path
    return (b"docker-compose.yml generated successfully for " + noun +
            b", ".join(b"'" + name + b"'" for name in names) + where + b"\n")


def container_inspect_call(*names):
    return [b"inspect", b"--type", b"container", b"--", *names]


class ContainersTest(CliTest):
    """-full NAME...: what a user named, whatever its labels."""

    FULL_ID = b"8664f7c2deab8cc0e37f399b46e311005f96459d49e051f69ec860fc421397ac"
    IMAGES = [b"sha256:5b200c50521104db97c548acf1f82ef1a51ec4e82b0246abe4d5baebf1ad9fee",
              b"sha256:3a29341bedea7a4125a8d6377de2fe89aa60b0885f19c53e7d119ca28fe7d9c0"]
    # Every network form but a user network's: the default bridge with a legacy link, host,
    # none, another container's network named by its ID (capture_full_1, not named here), a
    # container's volumes; capture_priv_1 was created and never started.
    FILE = (b"services:\n"
            b"  capture_app_1:\n"
            b"    container_name: capture_app_1\n"
            b"    image: capture/app:1\n"
            b"    mac_address: 02:42:ac:11:00:99\n"
            b"    network_mode: bridge\n"
            b"    restart: unless-stopped\n"
            b"  capture_host_1:\n"
            b"    container_name: capture_host_1\n"
            b"    image: capture/busybox:1.36\n"
            b"    network_mode: host\n"
            b"  capture_link_1:\n"
            b"    container_name: capture_link_1\n"
            b"    depends_on:\n"
            b"    - capture_app_1\n"
            b"    external_links:\n"
            b"    - capture_app_1:appalias\n"
            b"    healthcheck:\n"
            b"      disable: true\n"
            b"    image: capture/app:1\n"
            b"    mem_swappiness: 10\n"
            b"    network_mode: bridge\n"
            b"    oom_kill_disable: true\n"
            b"  capture_none_1:\n"
            b"    container_name: capture_none_1\n"
            b"    healthcheck:\n"
            b"      disable: true\n"
            b"    image: capture/app:1\n"
            b"    network_mode: none\n"
            b"  capture_priv_1:\n"
            b"    container_name: capture_priv_1\n"
            b"    image: capture/busybox:1.36\n"
            b"    network_mode: bridge\n"
            b"    privileged: true\n"
            b"  capture_side_1:\n"
            b"    container_name: capture_side_1\n"
            b"    image: capture/busybox:1.36\n"
            b"    ipc: shareable\n"
            b"    network_mode: container:capture_full_1\n"
            b"    pid: container:capture_full_1\n"
            b"    restart: always\n"
            b"    volumes_from:\n"
            b"    - capture_store_1:ro\n"
            b"  capture_store_1:\n"
            b"    container_name: capture_store_1\n"
            b"    image: capture/busybox:1.36\n"
            b"    network_mode: bridge\n"
            b"    volumes:\n"
            b"    - /anon2\n"
            b"    - capture_data:/data\n"
            b"volumes:\n"
            b"  capture_data:\n"
            b"    external: true\n"
            b"    name: capture_data\n")

    def test_names_ids_and_prefixes_each_count_once(self):
        # By name, by name with "/", by a start of the ID, and capture_link_1 twice.
        names = [b"capture_side_1", b"/capture_store_1", b"3cb32ce3", b"capture_app_1",
                 b"capture_link_1", b"capture_priv_1", b"1925bab6", b"capture_host_1",
                 b"capture_side_1"]
        run = self.run_program([b"-full", b"-o", b"out.yml", *names], engine_scenario())
        self.assertEqual((run.stdout, run.stderr, run.code), (containers_line(
            [b"capture_side_1", b"capture_store_1", b"capture_link_1", b"capture_app_1",
             b"capture_priv_1", b"capture_none_1", b"capture_host_1"], b"out.yml"),
            b"Note: container capture_priv_1 is not running: up from the file starts it\n"
            b"Note: container capture_host_1: --uts host did not come back, as docker-compose "
            b"1.29.2 has no key for it (a newer compose takes uts: host)\n", 0))
        self.assertEqual(self.read("out.yml"), self.FILE)
        self.assertEqual(run.calls, [
            engine_question_call(), container_inspect_call(*names[:-1]),
            # capture_side_1 shares capture_full_1's network, named by its ID: its name goes in.
            container_inspect_call(self.FULL_ID),
            [b"image", b"inspect", *self.IMAGES], [b"volume", b"inspect", b"capture_data"]])

    def test_named_together_they_refer_to_each_other_as_services(self):
        run = self.run_program(["-full", "capture_side_1", "capture_full_1", "capture_store_1"],
                               engine_scenario())
        self.assertListing(run, containers_line(
            [b"capture_side_1", b"capture_full_1", b"capture_store_1"], b"docker-compose.yml"))
        text = self.read("docker-compose.yml")
        side = text[text.index(b"  capture_side_1:\n"):text.index(b"  capture_store_1:\n")]
        self.assertEqual(side, b"  capture_side_1:\n"
                               b"    container_name: capture_side_1\n"
                               b"    image: capture/busybox:1.36\n"
                               b"    ipc: shareable\n"
                               b"    network_mode: service:capture_full_1\n"
                               b"    pid: service:capture_full_1\n"
                               b"    restart: always\n"
                               b"    volumes_from:\n"
                               b"    - capture_store_1:ro\n")
        # A project's container is a container like any other: its compose labels stay out, and
        # every network it uses is external.
        self.assertIn(b"  capture_full_1:\n    cap_add:\n", text)
        self.assertNotIn(b"com.docker.compose", text)
        self.assertTrue(text.startswith(b"networks:\n  capture_back:\n    external: true\n"
                                        b"    name: capture_back\n"))
        self.assertEqual(len(run.calls), 5)

    def test_the_success_line_counts_the_containers_and_names_standard_output(self):
        one = b"docker-compose.yml generated successfully for container 'capture_host_1'"
        two = (b"docker-compose.yml generated successfully for containers 'capture_host_1', "
               b"'capture_priv_1'")
        priv_note = b"Note: container capture_priv_1 is not running: up from the file starts it\n"
        uts_note = (b"Note: container capture_host_1: --uts host did not come back, as "
                    b"docker-compose 1.29.2 has no key for it (a newer compose takes uts: host)\n")
        cases = [
            (["-o", "weird.yml", "capture_host_1"], one + b" in weird.yml\n", uts_note),
            (["-o", "-", "capture_host_1"], b"", one + b" to standard output\n" + uts_note),
            (["-o", "-", "capture_host_1", "capture_priv_1"], b"",
             two + b" to standard output\n" + priv_note + uts_note),
        ]
        for args, stdout, stderr in cases:
            with self.subTest(args=args):
                run = self.run_program(["-full", *args], engine_scenario())
                if args[1] == "-":
                    # The file itself is all of standard output.
                    self.assertTrue(run.stdout.startswith(b"services:\n  capture_host_1:\n"))
                    run.stdout = b""
                self.assertEqual((run.stdout, run.stderr, run.code), (stdout, stderr, 0))
        self.assertEqual(sorted(os.listdir(self.dir)), ["calls.log", "scenario", "weird.yml"])

    def test_the_word_after_full_is_no_value_but_the_first_name(self):
        run = self.run_program(["-full", "false", "-s", "web"], engine_scenario())
        self.assertEqual([FATAL_LINE.match(line).group(2)
                          for line in run.stderr.splitlines(keepends=True)],
                         [b"No such container: false", b"No such container: -s",
                          b"No such container: web"])
        self.assertEqual(run.calls, [engine_question_call(),
                                     container_inspect_call(b"false", b"-s", b"web")])

    def test_a_name_that_begins_with_a_dash_follows_two_dashes(self):
        run = self.run_program(["-full", "--", "-o", "capture_app_1"], engine_scenario())
        self.assertFatal(run, b"No such container: -o")
        self.assertEqual(run.calls, [engine_question_call(),
                                     container_inspect_call(b"-o", b"capture_app_1")])

    def test_unknown_names_each_on_a_line_in_the_order_given_and_no_file(self):
        for names, unknown in (([b"nosuch"], [b"nosuch"]),
                               ([b"zz", b"capture_app_1", b"yy", b"zz", b"capture_app_2"],
                                [b"zz", b"yy", b"capture_app_2"])):
            with self.subTest(names=names):
                with open(self.path_in("out.yml"), "wb") as file:
                    file.write(b"kept\n")
                with self.assertFilesUnchanged():
                    run = self.run_program([b"-full", b"-o", b"out.yml", *names],
                                           engine_scenario())
                self.assertEqual((run.stdout, run.code), (b"", 1))
                lines = run.stderr.splitlines(keepends=True)
                self.assertEqual([FATAL_LINE.match(line).group(2) for line in lines],
                                 [b"No such container: " + name for name in unknown])
                asked = list(dict.fromkeys(names))
                self.assertEqual(run.calls, [engine_question_call(),
                                             container_inspect_call(*asked)])

    # The engine's listing, 12 digits of each ID as the client prints them.
    LISTING = ps(b"3cb32ce346e6 capture_link_1 img", b"8664f7c2deab capture_full_1 img capture",
                 b"3d1b7f300efa capture_app_1 img capture")

    def fatal_lines(self, run):
        self.assertEqual((run.stdout, run.code), (b"", 1))
        return [FATAL_LINE.match(line).group(2) for line in run.stderr.splitlines(keepends=True)]

    def test_a_shared_id_prefix_names_the_containers_that_share_it(self):
        shared = b"Ambiguous container ID prefix 3: shared by capture_link_1, capture_app_1"
        # capture_app_1's ID starts with 3 too, yet the client answered its name alone: the
        # prefix failed, and what was found is never called missing.
        cases = [([b"3"], [shared]),
                 ([b"3", b"capture_app_1"], [shared]),
                 ([b"capture_app_1", b"3"], [shared]),
                 ([b"3cb", b"3d", b"3", b"nosuch"], [shared, b"No such container: nosuch"]),
                 ([b"3", b"3cb32c", b"cafe"], [shared, b"No such container: cafe"])]
        for names, expected in cases:
            with self.subTest(names=names):
                run = self.run_program([b"-full", b"-o", b"-", *names],
                                       engine_scenario() + self.LISTING)
                self.assertEqual(self.fatal_lines(run), expected)
                self.assertEqual(run.calls, [engine_question_call(),
                                             container_inspect_call(*names), full_ps_call()])

    def test_the_clients_failure_counts_where_every_name_answered(self):
        run = self.run_program(["-full", "-o", "-", "capture_app_1", "3cb32c"],
                               engine_scenario() + ["containers exit 1"])
        self.assertFatal(run, b"Error inspecting containers: docker inspect: exit status 1")

    def test_an_empty_name_is_never_asked_for(self):
        run = self.run_program(["-full", "", "nosuch", ""], engine_scenario())
        self.assertEqual(self.fatal_lines(run),
                         [b"No such container: ", b"No such container: nosuch"])
        self.assertEqual(run.calls, [engine_question_call(), container_inspect_call(b"nosuch")])

    def test_every_namespace_mode_names_a_container_outside_by_its_name(self):
        def share(c):
            if c["Name"] == "/capture_app_1":
                for mode in ("IpcMode", "PidMode"):
                    c["HostConfig"][mode] = "container:" + self.FULL_ID.decode()
        run = self.run_program(["-full", "-o", "-", "capture_app_1"], engine_scenario(share))
        self.assertEqual(run.stderr, containers_line([b"capture_app_1"], b"-"))
        self.assertIn(b"    ipc: container:capture_full_1\n", run.stdout)
        self.assertIn(b"    pid: container:capture_full_1\n", run.stdout)
        self.assertNotIn(self.FULL_ID[:12], run.stdout)

    def test_a_project_names_a_container_outside_it_by_its_name(self):
        store = b"77336cf87ecc7b805c8d76e96b72800a1b4f5a531a4b38734f0803a4ace7ab7d"

        def share(c):
            if c["Name"] == "/capture_app_1":
                c["HostConfig"]["NetworkMode"] = "container:" + store.decode()
                c["HostConfig"]["VolumesFrom"] = [store[:12].decode() + ":ro"]
        run = self.run_program(["-full", "-s", "capture", "-o", "-"],
                               engine_scenario(share) + self.LISTING)
        self.assertEqual(run.code, 0, run.stderr)
        app = run.stdout[run.stdout.index(b"  app:\n"):]
        self.assertIn(b"    network_mode: container:capture_store_1\n", app)
        self.assertIn(b"    volumes_from:\n    - container:capture_store_1:ro\n", app)
        self.assertNotIn(store[:12], run.stdout)
        self.assertIn(container_inspect_call(store, store[:12]), run.calls)

    def test_a_projects_containers_named_by_hand_need_no_note_of_their_order(self):
        # The order of containers named by hand is the one their settings give, even those of a
        # project whose tool recorded none.
        run = self.run_program(["-full", "-o", "-", "79daf59e3344", "a74c9f8b9d10"],
                               full_scenario("recreate-shop"))
        self.assertEqual((run.stderr, run.code),
                         (containers_line([b"shop_web_1", b"shop_db_1"], b"-"), 0))

    def test_a_dash_writes_the_file_alone_to_standard_output(self):
        run = self.run_program(["-full", "-o", "-", "capture_app_1"], engine_scenario())
        self.assertEqual((run.stderr, run.code), (containers_line([b"capture_app_1"], b"-"), 0))
        self.assertTrue(run.stdout.startswith(b"services:\n  capture_app_1:\n"), run.stdout)
        self.assertTrue(run.stdout.endswith(b"    restart: unless-stopped\n"), run.stdout)

    def test_a_swarm_task_is_refused(self):
        def task(c):
            if c["Name"] == "/capture_app_1":
                c["Config"]["Labels"].update({"com.docker.swarm.service.name": "mesh_web",
                                              "com.docker.stack.namespace": "mesh"})
        run = self.run_program(["-full", "capture_store_1", "capture_app_1"],
                               engine_scenario(task))
        self.assertFatal(run, b"Container capture_app_1 is a task of the swarm service mesh_web: "
                              b"export its stack with -full -s mesh on a manager node")
        self.assertEqual(len(run.calls), 2)
        self.assertFalse(os.path.exists(self.path_in("docker-compose.yml")))

    def test_a_stack_and_container_names_are_a_usage_error_without_a_child(self):
        for args in (["-full", "-s", "shop", "web"], ["-s=shop", "--full", "--", "web"]):
            with self.subTest(args=args):
                run = self.run_program(args, engine_scenario())
                self.assertEqual((run.stdout, run.code), (b"", 2))
                why, rest = run.stderr.split(b"\n", 1)
                self.assertEqual(why, b"-s and container names do not go together: export a "
                                 b"stack or name its containers")
                # The usage text under the name the program was started by, on any platform.
                name = rest.split(b"\n", 1)[0].removeprefix(b"Usage of ").removesuffix(b":")
                self.assertEqual(rest, usage(name))
                self.assertEqual(run.calls, [])

    def test_without_full_the_names_are_ignored(self):
        run = self.run_program(["-full=false", "capture_app_1"], ps(b"c1 web img") +
                               [ANY_INSPECTION])
        self.assertListing(run, NONE_FOUND)
        self.assertEqual(run.calls, [ps_call(), inspect_call(b"c1")])

    def test_the_listing_with_full_adds_the_containers_outside_any_stack(self):
        loose = b"Containers outside any stack, to export by name:\n"
        cases = [
            (ps(b"c1 zeta img", b"c2 shop_db_1 img shop", b"c3 Alpha img", b"c4 t.1 img  mesh"),
             listing(b"mesh", b"shop") + loose + b"- Alpha\n- zeta\n"),
            (ps(b"c1 zeta img"), NONE_FOUND + loose + b"- zeta\n"),
            (ps(b"c2 shop_db_1 img shop"), listing(b"shop")),
            ([], NONE_FOUND),
        ]
        for scenario, expected in cases:
            with self.subTest(expected=expected):
                run = self.run_program(["-full"], scenario)
                self.assertListing(run, expected)
                self.assertEqual(run.calls, [*engine_question_calls(scenario), full_ps_call()])
        # Without -full the listing is as it always was.
        run = self.run_program([], ps(b"c1 zeta img", b"c2 shop_db_1 img shop") + [ANY_INSPECTION])
        self.assertListing(run, listing(b"shop"))

    def test_a_stack_that_is_a_container_says_how_to_export_it(self):
        for name, argument in ((b"zeta", b"zeta"), (b"-z", b"-- -z")):
            with self.subTest(name=name):
                run = self.run_program([b"-full", b"-s", name], ps(b"c1 %s img" % name))
                self.assertEqual((run.stdout, run.code), (b"", 1))
                lines = [FATAL_LINE.match(line).group(2)
                         for line in run.stderr.splitlines(keepends=True)]
                self.assertEqual(lines, [
                    b"Stack or project '" + name + b"' not found.",
                    b"'" + name + b"' is a container: export it by name with "
                    b"-full " + argument])
        run = self.run_program(["-s", "zeta"], ps(b"c1 zeta img") + [ANY_INSPECTION])
        self.assertFatal(run, b"Stack or project 'zeta' not found.")

# --- End of the containers' tests.


# --- The whole host in one run: -full -all -o DIR.

PROJECT_LABEL = "com.docker.compose.project"


def listing_line(container):
    """The listing's line of a container of a captured inspection."""
    labels = container["Config"].get("Labels") or {}
    return ("%s %s %s %s %s" % (container["Id"][:12], container["Name"][1:],
                                container["Config"]["Image"], labels.get(PROJECT_LABEL, ""),
                                labels.get("com.docker.stack.namespace", ""))).encode()


def host_scenario(drop_shop=False):
    """A host of two compose projects (the shop, and the captured engine's "capture") and the
    engine's containers outside any project; `drop_shop`: the shop is gone."""
    engine = fixture_objects(".", "engine-containers.json")
    scenario = ps(*(listing_line(c) for c in engine)) + engine_scenario()
    if not drop_shop:
        scenario += [line for line in full_scenario("recreate-shop")
                     if not line.startswith("info ")]
    return scenario


def loose_names():
    """The captured engine's containers of no project, in byte order."""
    return sorted(c["Name"][1:].encode() for c in fixture_objects(".", "engine-containers.json")
                  if PROJECT_LABEL not in (c["Config"].get("Labels") or {}))


def projects_scenario(names, loose=False):
    """One project per name, each of two replicas of the shop's db service; `loose`: and one
    container of no project."""
    template = fixture_objects("recreate-shop", "containers.json")[1]
    scenario, number = [], 0
    for name in names:
        for replica in (1, 2):
            number += 1
            container = json.loads(json.dumps(template))
            container["Id"] = "%04x" % number + "c0de" * 15
            container["Name"] = "/%s_db_%d" % (name, replica)
            container["Config"]["Labels"][PROJECT_LABEL] = name
            container["Config"]["Labels"]["com.docker.compose.container-number"] = str(replica)
            scenario += ps(listing_line(container))
            scenario.append("containers object %s %s" % (container["Id"],
                                                         escape(compact(container))))
    if loose:
        container = json.loads(json.dumps(template))
        container["Id"] = "ffff" + "c0de" * 15
        container["Name"] = "/solo"
        container["Config"]["Labels"] = {}
        scenario += ps(listing_line(container))
        scenario.append("containers object %s %s" % (container["Id"], escape(compact(container))))
    scenario += [line for line in full_scenario("recreate-shop")
                 if not line.startswith(("ps ", "containers "))]
    return scenario


# The kinds of children that a capture runs off a manager, whatever the host holds.
CAPTURE_CALLS = [[b"info", b"--format"], [b"ps", b"-a"], [b"inspect"], [b"image", b"inspect"],
                 [b"network", b"inspect"], [b"volume", b"inspect"]]


def call_kinds(calls):
    return [call[:2] if call[0] in (b"info", b"ps", b"image", b"network", b"volume") else call[:1]
            for call in calls]


def captured_line(projects, stacks, containers, folder=b"backup/"):
    def count(n, one):
        return b"%d %s%s" % (n, one, b"" if n == 1 else b"s")
    return (b"Captured " + count(projects, b"compose project") + b", " +
            count(stacks, b"swarm stack") + b" and " + count(containers, b"container") + b" in " +
            folder + b"\n")


class HostCaptureTest(CliTest):
    """-full -all -o DIR: every project, stack and loose container, each file as its own export
    writes it."""

    def folder_files(self, folder="backup"):
        return files_in(self.path_in(folder), ignore=())

    def test_usage_errors_run_no_child(self):
        for args, message in [
                (["-all", "-o", "backup"], b"-all goes with -full: recompose -full -all -o DIR"),
                (["-full", "-all", "-o", "backup", "-s", "shop"],
                 b"-all and -s do not go together: -all takes every stack"),
                (["-full", "-all", "-o", "backup", "web"],
                 b"-all and container names do not go together: -all takes every container"),
                (["-full", "-all"], b"-all needs -o DIR: the folder to write the host into"),
                (["-full", "-all", "-o", "-"],
                 b"-all writes a folder, not standard output: give -o DIR")]:
            with self.subTest(args=args):
                run = self.run_program(args, host_scenario())
                self.assertEqual(run.code, 2)
                self.assertEqual(run.stdout, b"")
                self.assertTrue(run.stderr.startswith(message + b"\nUsage of "), run.stderr)
                self.assertEqual(run.calls, [])
                self.assertFalse(os.path.exists(self.path_in("backup")))

    def test_each_file_is_what_its_own_export_writes(self):
        scenario = host_scenario()
        singles = {}
        for name, args in ((b"shop", ["-s", "shop"]), (b"capture", ["-s", "capture"]),
                           (b"loose", loose_names())):
            run = self.run_program([b"-full", b"-o", b"single.yml", *args], scenario)
            self.assertEqual(run.code, 0, run.stderr)
            singles[name] = (self.read("single.yml"), run.stderr)
        run = self.run_program(["-full", "-all", "-o", "backup"], scenario)
        self.assertEqual((run.stdout, run.code), (captured_line(2, 0, len(loose_names())), 0))
        files = self.folder_files()
        self.assertEqual(sorted(files), [".recompose-files", os.path.join("capture", "compose.yml"),
                                         os.path.join("loose", "compose.yml"), "restore.sh",
                                         os.path.join("shop", "compose.yml")])
        notes = b""
        for name in (b"capture", b"shop", b"loose"):
            text, stderr = singles[name]
            self.assertEqual(files[os.path.join(name.decode(), "compose.yml")], text, name)
            notes += b"".join(name + b": " + line + b"\n" for line in stderr.splitlines())
        self.assertEqual(run.stderr, notes)
        self.assertEqual(call_kinds(run.calls), CAPTURE_CALLS)
        self.assertEqual(files[".recompose-files"],
                         b"# The files that the last recompose -full -all wrote into this folder.\n"
                         b"capture/compose.yml\nloose/compose.yml\nrestore.sh\nshop/compose.yml\n")
        script = files["restore.sh"].decode()
        # The networks and volumes first, then the projects, each named as it was.
        self.assertLess(script.index("docker network create"), script.index("$COMPOSE"))
        self.assertIn("\n$COMPOSE -p capture -f capture/compose.yml up -d\n", script)
        self.assertIn("\n$COMPOSE -p shop -f shop/compose.yml up -d\n", script)
        self.assertIn("\n$COMPOSE -p loose -f loose/compose.yml up -d\ndocker stop capture_priv_1\n",
                      script)
        self.assertIn("\n#   capture_data (used by capture, loose)\n", script)

    def test_the_children_are_as_many_whatever_the_number_of_projects(self):
        for count in (1, 3, 12):
            with self.subTest(count=count):
                names = ["p%02d" % n for n in range(count)]
                run = self.run_program(["-full", "-all", "-o", "backup"], projects_scenario(names))
                self.assertEqual((run.stdout, run.code), (captured_line(count, 0, 0), 0),
                                 run.stderr)
                self.assertEqual(call_kinds(run.calls), CAPTURE_CALLS)
                # Every container in the one inspection, each resource once.
                self.assertEqual(len(run.calls[2]), 1 + 2 * count)
                self.assertEqual([len(call) for call in run.calls[3:]], [3, 3, 3])
                self.assertEqual(len(self.folder_files()), count + 2)
                shutil.rmtree(self.path_in("backup"))

    def test_no_two_things_share_a_path(self):
        # A project named like the loose containers' folder, names that differ only in case, and
        # names that are no safe folder name.
        names = ["..", "Web", "a/b", "loose", "restore.sh", "web"]
        run = self.run_program(["-full", "-all", "-o", "backup"],
                               projects_scenario(names, loose=True))
        self.assertEqual((run.stdout, run.code), (captured_line(6, 0, 1), 0), run.stderr)
        folders = {"..": "__", "Web": "Web", "a/b": "a_b", "loose": "loose",
                   "restore.sh": "restore.sh-2", "web": "web-2"}
        files = self.folder_files()
        self.assertEqual(len(files), len(names) + 3)
        script = files["restore.sh"].decode()
        for name, folder in folders.items():
            self.assertIn(os.path.join(folder, "compose.yml"), files)
            self.assertIn("\n$COMPOSE -p %s -f %s/compose.yml up -d\n" % (name, folder), script)
        # The loose containers come back as a project of their folder's name.
        self.assertIn("\n$COMPOSE -p loose-2 -f loose-2/compose.yml up -d\n", script)
        self.assertIn(b"solo:", files[os.path.join("loose-2", "compose.yml")])

    def test_a_second_capture_rewrites_what_it_owns_and_names_what_is_gone(self):
        run = self.run_program(["-full", "-all", "-o", "backup"], host_scenario())
        self.assertEqual(run.code, 0, run.stderr)
        first = self.folder_files()
        os.makedirs(self.path_in("backup", "mine"))
        for path in (("backup", "notes.txt"), ("backup", "shop", "README"), ("backup", "mine", "x")):
            with open(self.path_in(*path), "wb") as file:
                file.write(b"the user's\n")
        run = self.run_program(["-full", "-all", "-o", "backup/"], host_scenario())
        self.assertEqual(run.stdout, captured_line(2, 0, len(loose_names())))
        second = self.folder_files()
        for path in ("notes.txt", os.path.join("shop", "README"), os.path.join("mine", "x")):
            self.assertEqual(second.pop(path), b"the user's\n")
        self.assertEqual(second, first)

        # The shop is gone: its file stays, named once.
        run = self.run_program(["-full", "-all", "-o", "backup"], host_scenario(drop_shop=True))
        self.assertEqual((run.stdout, run.code), (captured_line(1, 0, len(loose_names())), 0))
        self.assertIn(b"File backup/shop/compose.yml is from the last capture and not of this one "
                      b"(is its project gone?): left as it is\n", run.stderr)
        third = self.folder_files()
        self.assertEqual(third[os.path.join("shop", "compose.yml")],
                         first[os.path.join("shop", "compose.yml")])
        self.assertNotIn(b"shop", third[".recompose-files"])
        self.assertNotIn(b"shop", third["restore.sh"])
        run = self.run_program(["-full", "-all", "-o", "backup"], host_scenario(drop_shop=True))
        self.assertNotIn(b"File backup/", run.stderr)

    def test_a_failed_write_leaves_nothing_half_written(self):
        with open(self.path_in("taken"), "wb") as file:
            file.write(b"a file\n")
        for folder, message in ((b"taken", b"create folder taken: "),
                                (b"missing/backup", b"create folder missing/backup: ")):
            with self.subTest(folder=folder):
                run = self.run_program([b"-full", b"-all", b"-o", folder], host_scenario())
                self.assertEqual((run.stdout, run.code), (b"", 1))
                match = FATAL_LINE.match(run.stderr)
                self.assertIsNotNone(match, run.stderr)
                self.assertTrue(match.group(2).startswith(b"Error capturing the host: " + message),
                                run.stderr)
        self.assertEqual(self.read("taken"), b"a file\n")
        self.assertFalse(os.path.exists(self.path_in("missing")))

        # A folder where a file goes: that file is refused whole, and no temporary file is left.
        os.makedirs(self.path_in("backup", "shop", "compose.yml"))
        run = self.run_program(["-full", "-all", "-o", "backup"], host_scenario())
        match = FATAL_LINE.match(run.stderr)
        self.assertIsNotNone(match, run.stderr)
        self.assertTrue(match.group(2).startswith(
            b"Error capturing the host: error writing to file backup/shop/compose.yml: "),
            run.stderr)
        self.assertEqual(os.listdir(self.path_in("backup", "shop")), ["compose.yml"])
        self.assertNotIn("restore.sh", os.listdir(self.path_in("backup")))

        # A client that fails makes no folder.
        shutil.rmtree(self.path_in("backup"))
        run = self.run_program(["-full", "-all", "-o", "backup"], host_scenario() + ["volumes exit 1"])
        self.assertFatal(run, b"Error inspecting containers: docker volume inspect: exit status 1")
        self.assertFalse(os.path.exists(self.path_in("backup")))

    def test_a_manager_captures_its_stacks_and_a_worker_says_why_not(self):
        shop = [line for line in full_scenario("recreate-shop") if not line.startswith("info ")]
        task = ps(b"t1 full_web.1.x swarm/busybox:1.36  full")
        run = self.run_program(["-full", "-all", "-o", "backup"],
                               shop + task + TASK_INSPECTIONS + swarm_manager())
        self.assertEqual((run.stdout, run.code), (captured_line(1, 1, 0), 0), run.stderr)
        files = self.folder_files()
        self.assertEqual(files[os.path.join("full", "stack.yml")], swarm_capture("full-stack.yml"))
        self.assertIn(b"\n# Swarm stacks\ndocker stack deploy -c full/stack.yml full\n",
                      files["restore.sh"])
        self.assertEqual(call_kinds(run.calls),
                         [*CAPTURE_CALLS[:2], [b"stack"], *CAPTURE_CALLS[2:],
                          [b"service"], [b"service"], [b"network", b"inspect"]])

        shutil.rmtree(self.path_in("backup"))
        run = self.run_program(["-full", "-all", "-o", "backup"],
                               full_scenario("recreate-shop") + task + TASK_INSPECTIONS)
        self.assertEqual((run.stdout, run.code), (captured_line(1, 0, 0), 0))
        self.assertIn(b"Stack full is a swarm stack: capture it on a manager node; skipped\n",
                      run.stderr)
        self.assertNotIn(os.path.join("full", "stack.yml"), self.folder_files())

# --- End of the whole host's tests.



class PodmanTest(CliTest):
    """Recreate mode on a compose project that docker-compose brought up through podman's API
    service, as both clients show it: one file, with none of podman's own values."""

    def export(self, view, args=("-full", "-s", "shop", "-o", "shop.yml")):
        run = self.run_program(list(args), podman_scenario(view))
        return run, self.assertExported(run, b"shop", b"shop.yml", notes=PODMAN_NOTES)

    def test_both_clients_give_the_same_file(self):
        with open(os.path.join(DATA, "podman-shop", "shop.yml"), "rb") as file:
            expected = file.read()
        for view in ("api", "podman"):
            with self.subTest(view=view):
                run, content = self.export(view)
                self.assertEqual(content, expected)
                if view == "api":
                    self.assertEqual(run.calls[:2], [engine_question_call(), full_ps_call()])
                else:
                    self.assertEqual(run.calls[:3], [
                        engine_question_call(), podman_question_call(),
                        [b"ps", b"-a", b"--format", PODMAN_LISTING_TEMPLATE]])

    def test_the_file_holds_none_of_podmans_own_values(self):
        for view in ("api", "podman"):
            with self.subTest(view=view):
                content = self.export(view)[1]
                for noise in PODMAN_NOISE:
                    self.assertNotIn(noise, content)

    def test_the_listing_through_a_docker_that_runs_podman(self):
        for view in ("api", "podman"):
            with self.subTest(view=view):
                run = self.run_program(["-full"], podman_scenario(view))
                self.assertListing(run, listing(b"shop"))


if __name__ == "__main__":
    PROGRAM, FAKE_DIR = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
