#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Recreate mode's round trip on a real engine. For each sample project in tests/system/engine/recreate:
bring it up with docker-compose from images built offline, write data into its volumes, record its
state (compose_state.py, which reads docker's inspections alone), export it with
`recompose -full` through each docker client here, check that docker-compose accepts the file,
take the project down keeping its volumes, bring it up from the file under the same project name,
and compare: zero differences, and the data still there; exported again, the project gives the
same file, and the same notes after the success line. Then remove the project's own volumes and
bring it up once more from the file, which proves the volume declarations, since compose reuses a
kept volume as it is.

Usage: recreate_test.py PROGRAM STATE_DIR [unittest options], after
`tests/lib/engine-fixture start STATE_DIR`; CTest's fixture does both (ctest -L engine).
RECREATE_FROM_ORIGINAL=1 brings each project back from its own compose file instead of the
export, which proves the harness and the state rather than the program, and
RECREATE_FROM_ORIGINAL=changed from that file with one label more, which must fail.
RECREATE_TEST_KEEP=DIR keeps every exported file, inspection, state and `up` output in DIR.
"""

import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree

import json  # noqa: E402
import os  # noqa: E402
import shutil  # noqa: E402
import stat  # noqa: E402

import compose_state  # noqa: E402
import engine_case  # noqa: E402
from engine_case import Failed, run, text  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = os.path.join(HERE, "recreate")
FIXTURE = os.path.join(HERE, "..", "..", "lib", "engine-fixture")
COMPOSE = "/usr/bin/docker-compose"
# What docker-compose says of a `$` that was not doubled.
UNSET_VARIABLE = "variable is not set"
# What recreate mode says after its success line of a project of docker-compose 1.x.
START_ORDER_NOTE = (b"Note: the start order was not recorded by the tool that made this project: "
                    b"add depends_on by hand where a service needs another first\n")


class RoundTrip(engine_case.EngineCase):
    PROJECT = ""
    # (service, mount point) of each volume whose data must survive the round trip.
    DATA = ()
    # What the program says after its success line, exactly.
    NOTES = START_ORDER_NOTE

    def setUp(self):
        super().setUp()
        self.keep = os.environ.get("RECREATE_TEST_KEEP")
        self.sample = self.path_in(self.PROJECT)
        shutil.copytree(os.path.join(SAMPLES, self.PROJECT), self.sample)
        self.original = os.path.join(self.sample, "compose.yml")
        # What the sample files interpolate; an exported file must need none of it.
        self.variables = {"SAMPLE_DIR": self.sample,
                          "ENGINE_CGROUP_PARENT": self.engine.cgroup_parent}

    # A project's own steps: before its first `up`, after it, after each `down`, after each `up`
    # that brings it back, and the removal of what `prepare` made outside the project.
    def prepare(self):
        pass

    def after_up(self):
        pass

    def after_down(self):
        pass

    def after_bring_back(self, from_original):
        pass

    def remove_outside(self):
        pass

    def check_file(self, content):
        """A project's own checks of an exported file."""

    def docker(self, *args, check=True):
        return self.engine.docker(*args, check=check)

    def compose(self, path, *args, variables=False, check=True):
        """docker-compose on the project in a clean environment, with the sample files'
        variables if asked; returns the finished process."""
        env = self.engine.env(home=self.dir, COMPOSE_DOCKER_CLI_BUILD="1", DOCKER_BUILDKIT="1")
        if variables:
            env.update(self.variables)
        return run([COMPOSE, "--ansi", "never", "-p", self.PROJECT, "-f", path, *args], env,
                   cwd=os.path.dirname(path), check=check)

    def build_image(self):
        base = self.PROJECT + "/busybox:base"
        run([FIXTURE, "import", engine_case.STATE_DIR, base], os.environ)
        run([os.path.join(self.engine.bin, "docker"), "build", "-q", "-t", self.PROJECT + "/app:1",
             "--build-arg", "BASE=" + base, os.path.join(SAMPLES, "image")],
            self.engine.env(DOCKER_BUILDKIT="1"))

    def capture(self):
        return compose_state.gather(self.docker, self.PROJECT)

    def save(self, name, data):
        if not self.keep:
            return
        folder = os.path.join(self.keep, self.PROJECT)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), "w", encoding="utf-8") as file:
            file.write(data if isinstance(data, str) else
                       json.dumps(data, indent=1, sort_keys=True, ensure_ascii=False))

    def container(self, service):
        return "%s_%s_1" % (self.PROJECT, service)

    def token(self, service, target):
        return "%s %s %s" % (self.PROJECT, service, target)

    def write_data(self):
        for service, target in self.DATA:
            self.docker("exec", "-u", "0", self.container(service), "sh", "-c",
                        'echo "$1" >"$2/token"', "sh", self.token(service, target), target)

    def lost_data(self):
        """The volumes, as SERVICE:MOUNT-POINT, whose data did not come back."""
        return ["%s:%s" % (service, target) for service, target in self.DATA
                if text(self.docker("exec", self.container(service), "cat", target + "/token",
                                    check=False)).strip() != self.token(service, target)]

    def assertNothingButVolumesLeft(self):
        label = "label=com.docker.compose.project=" + self.PROJECT
        self.assertEqual(self.docker("ps", "-aq", "--filter", label), b"")
        self.assertEqual(self.docker("network", "ls", "-q", "--filter", label), b"")

    def assertSameState(self, before, phase, source):
        after = compose_state.state(self.capture())
        self.save("state-%s.json" % phase, after)
        with open(source, encoding="utf-8") as file:
            content = file.read()
        self.assertEqual(compose_state.differences(before, after), [],
                         "%s, from %s, the state differs (before -> after); the file:\n%s"
                         % (phase, source, content))

    def bring_back(self, source, variables, down_with, down_variables):
        """`down` from `down_with`, which keeps the volumes, then `up -d` from `source`."""
        self.compose(down_with, "down", variables=down_variables)
        self.after_down()
        self.assertNothingButVolumesLeft()
        up = self.compose(source, "up", "-d", variables=variables, check=False)
        self.save("up-%s.log" % os.path.basename(source), text(up.stdout + up.stderr))
        if up.returncode != 0:
            raise Failed("up -d from %s: exit status %d\n%s"
                         % (source, up.returncode, text(up.stderr)))
        self.assertNotIn(UNSET_VARIABLE, text(up.stderr))
        self.after_bring_back(source == self.original)

    def changed_original(self):
        """The original file with one label more on its first service."""
        import yaml
        with open(self.original, encoding="utf-8") as file:
            document = yaml.safe_load(file)
        labels = next(iter(document["services"].values())).setdefault("labels", {})
        if isinstance(labels, list):
            labels.append("org.example.changed=1")
        else:
            labels["org.example.changed"] = "1"
        path = os.path.join(self.sample, "changed.yml")
        with open(path, "w", encoding="utf-8") as file:
            yaml.safe_dump(document, file, sort_keys=False)
        return path

    def export(self, again=False):
        """The files that `recompose -full` writes through each client, one of each content."""
        files = {}
        if not hasattr(self, "client_folders"):
            self.client_folders = self.clients()
        for version, folder in self.client_folders:
            path = self.path_in("exported-%sdocker-%s.yml" % ("again-" if again else "", version))
            result = self.run_program(["-full", "-s", self.PROJECT, "-o", path], client_dir=folder)
            self.assertExported(result, self.PROJECT, path, notes=self.NOTES)
            with open(path, encoding="utf-8") as file:
                content = file.read()
            self.save(os.path.basename(path), content)
            self.check_file(content)
            files.setdefault(content, []).append((version, path))
        if again:
            return files
        print("%s: exported through docker %s: %s"
              % (self.PROJECT, " and ".join(v for paths in files.values() for v, _ in paths),
                 "the same file" if len(files) == 1 else "%d different files" % len(files)),
              file=sys.stderr)
        # Each client reads the engine's own JSON, so the files should not differ; where they do,
        # each comes back on its own.
        return [paths[0][1] for paths in files.values()]

    def assertExportedAgain(self, source):
        """Exported again, the project brought back from `source` gives `source` byte for byte,
        whatever order the engine lists its settings in now."""
        with open(source, encoding="utf-8") as file:
            first = file.read()
        for content, paths in self.export(again=True).items():
            self.assertEqual(content, first, "exported again through docker %s, from %s"
                             % (" and ".join(v for v, _ in paths), source))

    def bring_up_original(self):
        """The sample project up from its own file, taken down again when the test ends."""
        self.build_image()
        self.prepare()
        self.addCleanup(self.remove_outside)
        self.addCleanup(self.compose, self.original, "down", "-v", "--remove-orphans",
                        variables=True, check=False)
        self.compose(self.original, "up", "-d", variables=True)
        self.after_up()

    def test_round_trip(self):
        self.bring_up_original()
        self.write_data()
        raw = self.capture()
        before = compose_state.state(raw)
        self.save("inspected-original.json", raw)
        self.save("state-original.json", before)
        self.assertEqual(compose_state.blind_spots(raw), [], "changes that the state does not see")

        from_original = os.environ.get("RECREATE_FROM_ORIGINAL")
        if from_original == "1":
            sources = [(self.original, True)]
        elif from_original == "changed":
            sources = [(self.changed_original(), True)]
        else:
            sources = [(path, False) for path in self.export()]
        down_with, down_variables = self.original, True
        for source, variables in sources:
            config = self.compose(source, "config", "-q", variables=variables, check=False)
            self.assertEqual((config.returncode, text(config.stderr)), (0, ""),
                             "docker-compose -f %s config -q" % source)
            with self.subTest(phase="volumes kept", source=source):
                self.bring_back(source, variables, down_with, down_variables)
                self.assertSameState(before, "volumes-kept", source)
                self.assertEqual(self.lost_data(), [], "volumes whose data did not come back")
                if not from_original:
                    self.assertExportedAgain(source)
            down_with, down_variables = source, variables
            with self.subTest(phase="volumes made anew", source=source):
                self.compose(source, "down", variables=variables)
                label = "label=com.docker.compose.project=" + self.PROJECT
                own = text(self.docker("volume", "ls", "-q", "--filter", label)).split()
                if own:
                    self.docker("volume", "rm", *own)
                self.bring_back(source, variables, source, variables)
                self.assertSameState(before, "volumes-made-anew", source)


class WiredTest(RoundTrip):
    PROJECT = "wired"
    NOTES = START_ORDER_NOTE + (b"Note: service web has a fixed address on network wired_back "
                                b"that the engine could give to a container started before it: "
                                b"worker waits for it (depends_on)\n")

    def prepare(self):
        self.docker("network", "create", "wired-outside")
        self.docker("run", "-d", "--name", "wired-outsider", "--network", "wired-outside",
                    "wired/app:1")

    def remove_outside(self):
        self.docker("rm", "-f", "wired-outsider", check=False)
        self.docker("network", "rm", "wired-outside", check=False)


class VaultTest(RoundTrip):
    PROJECT = "vault"
    # The file secret comes back as a secret, not as the bind that docker-compose made of it.
    SECRET = "secrets:\n  token:\n    file: %s/token.txt\n"
    DATA = (("store", "/var/lib/store"), ("store", "/var/lib/bound"),
            ("store", "/var/lib/outside"), ("keeper", "/srv/labelled"), ("keeper", "/srv/named"))

    def prepare(self):
        for folder in ("host", "shared", "bound", "cost$dir"):
            os.makedirs(os.path.join(self.sample, folder), exist_ok=True)
        self.engine.in_mount_namespace(
            "sh", "-c", 'mount --bind "$1" "$1" && mount --make-rshared "$1"', "sh",
            os.path.join(self.sample, "shared"))
        self.docker("volume", "create", "vault-outside")

    def check_file(self, content):
        self.assertIn(self.SECRET % self.sample, content)
        self.assertIn("    secrets:\n    - token\n", content)

    def remove_outside(self):
        self.docker("volume", "rm", "vault-outside", check=False)
        self.engine.in_mount_namespace("umount", os.path.join(self.sample, "shared"), check=False)


class ExtrasTest(RoundTrip):
    PROJECT = "extras"
    NOTES = START_ORDER_NOTE + (b"Note: service starter has containers that are not running: up "
                                b"from the file starts them\n"
                                b"Note: service tool was built by compose: its build: section "
                                b"did not come back, only its image\n")

    def setUp(self):
        super().setUp()
        # blkio_config needs a block device; any will do.
        devices = [d for d in sorted(os.listdir("/sys/block")) if os.path.exists("/dev/" + d)
                   and stat.S_ISBLK(os.stat("/dev/" + d).st_mode)]
        if not devices:
            self.fail("no block device in /dev for blkio_config")
        self.variables["BLOCK_DEVICE"] = "/dev/" + devices[0]

    def run_loose(self):
        self.docker("run", "-d", "--name", "extras-loose", "--label",
                    "com.docker.compose.project=extras", "-e", "LOOSE=1", "extras/app:1")

    # A service whose container is stopped: it is exported like a running one, and `up -d` from
    # the file starts it, as from the original; the test stops it again before it compares.
    STOPPED = "starter"

    def stop(self):
        self.docker("stop", "-t", "1", self.container(self.STOPPED))

    def after_up(self):
        self.run_loose()
        self.compose(self.original, "run", "-d", "store", variables=True)
        self.stop()

    def after_down(self):
        # compose leaves alone a container that is none of its services.
        self.docker("rm", "-f", "extras-loose", check=False)

    def after_bring_back(self, from_original):
        if from_original:
            self.run_loose()
        running = self.docker("inspect", "--format", "{{.State.Running}}",
                              self.container(self.STOPPED), check=False)
        self.assertEqual(running, b"true\n", "the stopped service, brought back")
        self.stop()

    remove_outside = after_down


if __name__ == "__main__":
    engine_case.main()
