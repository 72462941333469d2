#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""The program with podman as its `docker`: the fixture's private rootful podman, a few labelled
containers and a podman-compose project. First through the fixture's shim, which hands
everything to podman as it is: a podman whose ps templates lack .Label refuses the listing
template, and the program must then fail cleanly. Then through a second shim that gives podman
the listing template with `index .Labels` in place of `.Label` (standing in for a podman that has
.Label): the listing and the exports must be byte for byte what the rules give for `podman
inspect` (tests/system/engine/expected.py).

Usage: podman_test.py PROGRAM STATE_DIR [unittest options], after
`tests/lib/engine-fixture start-podman STATE_DIR`; CTest's fixture does both (ctest -L podman).
PODMAN_TEST_KEEP=DIR keeps the inspection, the expected and the written files in DIR.
"""

import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree

import json  # noqa: E402
import os  # noqa: E402
import re  # noqa: E402
import shutil  # noqa: E402
import tempfile  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "engine"))
import engine_case  # noqa: E402
import expected  # noqa: E402
from cli_test import LISTING_TEMPLATE  # noqa: E402
from engine_case import Failed, run  # noqa: E402

FIXTURE = os.path.join(HERE, "..", "..", "lib", "engine-fixture")
COMPOSE = "/usr/bin/podman-compose"
NETAVARK = "/usr/lib/podman/netavark"
IMAGE = "e2e/busybox:1.36"
STACKS = ("pshop", "loose", "edge")
# The shim that stands in for a podman with .Label; it keeps the template it was given.
LABEL_SHIM = """#!/usr/bin/env bash
# podman with {{.Label "k"}} given as {{index .Labels "k"}} in ps templates.
set -euo pipefail
if [ "${1:-}" = ps ] && [ "${2:-}" = --format ] && [ $# -ge 3 ]; then
  printf '%%s' "$3" >"%(template)s"
  set -- ps --format "${3//'{{.Label "'/'{{index .Labels "'}" "${@:4}"
fi
exec "%(podman)s" "$@"
"""


def podman_ways(inspection):
    """Where podman differs from what docs/podman.md says to expect of it."""
    with open(inspection, encoding="utf-8") as file:
        containers = {c["Name"]: c for c in json.load(file)}
    problems = []
    for name, c in sorted(containers.items()):
        env = c["Config"]["Env"] or []
        for prefix in ("PATH=", "TERM=", "container=podman", "HOSTNAME="):
            if not any(e == prefix or (prefix.endswith("=") and e.startswith(prefix)) for e in env):
                problems.append("%s has no %s in its environment" % (name, prefix))
        if not c["Config"]["Image"].startswith("localhost/"):
            problems.append("%s has the image %s" % (name, c["Config"]["Image"]))

    def networks(name):
        return sorted((containers[name]["NetworkSettings"].get("Networks") or {}).keys())

    for name, want in (("loose-default", ["podman"]), ("loose-none", []), ("loose-host", [])):
        if networks(name) != want:
            problems.append("%s is on the networks %s, not %s" % (name, networks(name), want))
    bare = [e for e in containers["pshop_web_1"]["Config"]["Env"] if "=" not in e]
    if bare:
        problems.append("pshop_web_1 kept the entries %s" % bare)
    return problems


class Podman(engine_case.EngineCase):
    """Everything runs against one set-up, made once."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if expected.selftest() != 0:
            raise Failed("expected.py's own cases fail")
        os.umask(0o022)
        cls.work = tempfile.mkdtemp(prefix="setup-")
        docker = cls.engine.docker
        cls.backend = docker("info", "--format", "{{.Host.NetworkBackend}}").decode().strip()
        compose_version = run([COMPOSE, "--version"], cls.engine.env(), check=False).stdout.decode()
        cls.versions = "podman %s (%s, %s, %s)" % (
            docker("version", "--format", "{{.Client.Version}}").decode().strip(),
            run([NETAVARK, "--version"], os.environ).stdout.decode().strip(),
            run(["runc", "--version"], os.environ).stdout.decode().splitlines()[0],
            "".join("podman-compose " + match.group(1) for match in (
                re.match(r"podman-composer? version *([0-9.]+)$", line)
                for line in compose_version.splitlines()) if match))

        run([FIXTURE, "import", engine_case.STATE_DIR, IMAGE], os.environ)
        docker("network", "create", "front")
        docker("network", "create", "back")
        # Loose containers: label and environment values with blanks, two blanks and line feeds;
        # two networks; none, host and the default network; both grouping labels; no label.
        for args in (
                ["--name", "loose-two-nets", "--label", "com.docker.compose.project=loose",
                 "--label", "note=two  blanks and a\nline feed", "--network", "front",
                 "--network", "back", "-e", "GREETING=hello world", "-e", "SPACED=two  blanks",
                 "-e", "MOTD=first line\nsecond line", "-e", "TRAILING=x "],
                ["--name", "loose-none", "--network", "none", "--label",
                 "com.docker.compose.project=loose", "-e", "NOTE=no network"],
                ["--name", "loose-host", "--network", "host", "--label",
                 "com.docker.compose.project=loose"],
                ["--name", "loose-default", "--label", "com.docker.compose.project=loose",
                 "--label", "note= leading blank"],
                ["--name", "both-labels", "--label", "com.docker.compose.project=loose",
                 "--label", "com.docker.stack.namespace=edge", "-e", "NOTE=both labels"],
                ["--name", "unlabelled", "-e", "HIDDEN=1"]):
            docker("run", "-d", *args, IMAGE)
        # The compose project, with none of its bare environment names set.
        up = run([COMPOSE, "--no-ansi", "-p", "pshop", "-f", os.path.join(HERE, "compose.yml"),
                  "up", "-d"], {"PATH": cls.engine.env()["PATH"], "HOME": cls.work})
        # podman-compose goes on when a podman command fails; its containers must all be running.
        if len(docker("ps", "-q", "--filter", "label=com.docker.compose.project=pshop").split()) != 2:
            raise Failed("podman-compose did not start both services:\n"
                         + (up.stdout + up.stderr).decode(errors="replace"))

        running = docker("ps", "-q").decode().split()
        cls.inspection = os.path.join(cls.work, "inspect.json")
        with open(cls.inspection, "wb") as file:
            file.write(docker("inspect", *running))
        cls.listing = expected.listing(cls.inspection).encode()
        cls.files = {stack: expected.composeyaml.compose_file(
            expected.services_of(cls.inspection, stack)).encode() for stack in STACKS}

        # What podman does with the listing template, asked directly.
        cls.probe = run([os.path.join(cls.engine.bin, "docker"), "ps", "--format",
                         LISTING_TEMPLATE.decode()], cls.engine.env(), check=False)
        for name, data in (("probe.out", cls.probe.stdout), ("probe.err", cls.probe.stderr)):
            with open(os.path.join(cls.work, name), "wb") as file:
                file.write(data)
        refuses = (cls.probe.returncode == 125
                   and b"can't evaluate field Label" in cls.probe.stderr)
        cls.label_bin = os.path.join(cls.work, "label-bin")
        cls.template_seen = os.path.join(cls.work, "listing-template")
        if refuses:
            os.makedirs(cls.label_bin)
            shim = os.path.join(cls.label_bin, "docker")
            with open(shim, "w", encoding="utf-8") as file:
                file.write(LABEL_SHIM % {"template": cls.template_seen,
                                         "podman": os.path.join(cls.engine.bin, "podman")})
            os.chmod(shim, 0o755)
        elif cls.probe.returncode != 0:
            raise Failed("podman ps with the listing template: exit status %d: %s"
                         % (cls.probe.returncode, cls.probe.stderr.decode(errors="replace")))

    @classmethod
    def tearDownClass(cls):
        keep = os.environ.get("PODMAN_TEST_KEEP")
        if keep and getattr(cls, "work", None):
            os.makedirs(keep, exist_ok=True)
            for name in os.listdir(cls.work):
                if name == "inspect.json" or name.startswith(("expected-", "written-", "probe.")):
                    shutil.copy(os.path.join(cls.work, name), keep)
        super().tearDownClass()

    def refuses_template(self):
        return os.path.isdir(self.label_bin)

    def through_shim(self):
        """The client folder that the program finds first: the .Label shim's if podman refuses
        the listing template, else podman's own."""
        return self.label_bin if self.refuses_template() else self.engine.bin

    def test_podman_is_as_docs_podman_md_says(self):
        self.assertEqual(self.backend, "netavark", "podman's network backend")
        self.assertEqual(podman_ways(self.inspection), [],
                         "podman differs from what docs/podman.md says")
        print("podman test: %s; %s" % (self.versions, "podman refuses the listing template "
                                       "(exit 125: %s)" % self.probe.stderr.decode().splitlines()[0]
                                       if self.refuses_template() else
                                       "podman accepts the listing template"), file=sys.stderr)

    def test_without_label_the_program_fails_cleanly(self):
        if not self.refuses_template():
            self.skipTest("podman accepts the listing template")
        for args in ([], ["-s", "pshop"], ["-s", "pshop", "-o", "pshop.yml"]):
            with self.subTest(args=args):
                out = self.path_in("out-" + "-".join(args))
                os.makedirs(out)
                with self.assertFilesUnchanged(out):
                    result = self.run_program(args, cwd=out)
                self.assertFatal(result, b"Error fetching container list: exit status 125")

    def test_listing(self):
        result = self.run_program([], client_dir=self.through_shim())
        self.assertListing(result, self.listing)
        if os.path.exists(self.template_seen):
            with open(self.template_seen, "rb") as file:
                self.assertEqual(file.read(), LISTING_TEMPLATE,
                                 "the listing template as it reached the shim")

    def test_exports_byte_for_byte_and_read_back_whole(self):
        readbacks = []
        for stack in STACKS:
            with self.subTest(stack=stack):
                out = self.path_in("out-" + stack)
                os.makedirs(out)
                result = self.run_program(["-s", stack, "-o", stack + ".yml"],
                                          client_dir=self.through_shim(), cwd=out)
                content = self.assertExported(result, stack, stack + ".yml", cwd=out)
                written = os.path.join(out, stack + ".yml")
                shutil.copy(written, os.path.join(self.work, "written-%s.yml" % stack))
                with open(os.path.join(self.work, "expected-%s.yml" % stack), "wb") as file:
                    file.write(self.files[stack])
                self.assertEqual(content, self.files[stack],
                                 "the export of %s differs from what the rules give" % stack)
                readbacks.append("%s (%s)" % (stack, engine_case.readback(written, self.inspection, stack)))
        print("podman test: %s listed %d stacks and exported %s byte for byte, read back whole"
              % ("through the .Label shim" if self.refuses_template() else "through podman itself",
                 self.listing.count(b"\n- "), ", ".join(readbacks)), file=sys.stderr)


if __name__ == "__main__":
    engine_case.main()
