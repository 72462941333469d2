#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Recreate mode's round trip on a real engine. For each sample project in tests/engine/recreate:
bring it up with docker-compose from images built offline, record its state (compose_state.py),
export it with `recompose -full` through each docker client here, check that docker-compose
accepts the file, take the project down keeping its volumes, bring it up from the file under the
same project name, and compare the state again: zero differences, and the data written into the
volumes still there. Then remove the project's own volumes and bring it up once more from the
file, which proves the volume declarations.

Usage: recreate_test.py PROGRAM STATE_DIR [unittest options], after
`tests/lib/engine-fixture start STATE_DIR` (CTest's fixture does both: ctest -L engine).
RECREATE_FROM_ORIGINAL=1 brings the project back from its own compose file instead of the export:
that proves the harness and the state, not the program; RECREATE_FROM_ORIGINAL=changed, from that
file with one label added, must fail. RECREATE_TEST_KEEP=DIR keeps every
exported file, state and compose output in DIR.
"""

import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree

import copy
import json
import os
import shutil
import stat
import unittest

import compose_state
import engine_case
from engine_case import Failed, run

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = os.path.join(HERE, "recreate")
FIXTURE = os.path.join(HERE, "..", "lib", "engine-fixture")
COMPOSE = "/usr/bin/docker-compose"
# What docker-compose says when a value holds a `$` that was not doubled.
UNSET_VARIABLE = "variable is not set"


def mutations(value):
    """Changed copies of one inspect value, of its own type."""
    if isinstance(value, bool):
        return [not value]
    if isinstance(value, int):
        return [value + 1]
    if isinstance(value, str):
        return [value + "-changed"]
    if isinstance(value, dict):
        return [dict(value, **{"org.example.changed": "1"})]
    if isinstance(value, list):
        return [value + ["CHANGED=1"]] + ([value[1:]] if value else [])
    return ["changed"]


class RoundTrip(engine_case.EngineCase):
    PROJECT = ""
    # The service and mount point of each volume whose data must survive the round trip.
    DATA = ()

    def setUp(self):
        super().setUp()
        self.keep = os.environ.get("RECREATE_TEST_KEEP")
        self.sample = self.path_in(self.PROJECT)
        shutil.copytree(os.path.join(SAMPLES, self.PROJECT), self.sample)
        self.original = os.path.join(self.sample, "compose.yml")
        self.variables = {"SAMPLE_DIR": self.sample,
                          "ENGINE_CGROUP_PARENT": self.engine.cgroup_parent}

    # The project's own set-up before its first `up` and after it, and its removal.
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

    def docker(self, *args, check=True):
        return self.engine.docker(*args, check=check)

    def compose(self, path, *args, variables=False, check=True):
        """docker-compose on the project, with a clean environment; with `variables`, the ones
        that the sample files name. Returns the finished process."""
        env = self.engine.env(home=self.dir, COMPOSE_DOCKER_CLI_BUILD="1", DOCKER_BUILDKIT="1")
        if variables:
            env.update(self.variables)
        return run([COMPOSE, "--ansi", "never", "-p", self.PROJECT, "-f", path, *args], env,
                   cwd=os.path.dirname(path), check=check)

    def build_image(self):
        run([FIXTURE, "import", engine_case.STATE_DIR, self.PROJECT + "/busybox:base"], os.environ)
        run([os.path.join(self.engine.bin, "docker"), "build", "-q", "-t", self.PROJECT + "/app:1",
             "--build-arg", "BASE=%s/busybox:base" % self.PROJECT, os.path.join(SAMPLES, "image")],
            self.engine.env(DOCKER_BUILDKIT="1"))

    def capture(self):
        return compose_state.gather(self.docker, self.PROJECT)

    def save(self, name, data):
        if self.keep:
            os.makedirs(os.path.join(self.keep, self.PROJECT), exist_ok=True)
            path = os.path.join(self.keep, self.PROJECT, name)
            with open(path, "w", encoding="utf-8") as file:
                file.write(data if isinstance(data, str) else
                           json.dumps(data, indent=1, sort_keys=True, ensure_ascii=False))

    def data_token(self, service, target):
        return "%s %s %s" % (self.PROJECT, service, target)

    def write_data(self):
        for service, target in self.DATA:
            self.docker("exec", "-u", "0", "%s_%s_1" % (self.PROJECT, service), "sh", "-c",
                        'echo "$1" >"$2/token"', "sh", self.data_token(service, target), target)

    def read_data(self):
        """The mount points whose data did not come back."""
        lost = []
        for service, target in self.DATA:
            out = self.docker("exec", "%s_%s_1" % (self.PROJECT, service), "cat",
                              target + "/token", check=False)
            if out.decode(errors="replace").strip() != self.data_token(service, target):
                lost.append("%s:%s" % (service, target))
        return lost

    def assertNothingButVolumesLeft(self):
        label = "label=com.docker.compose.project=" + self.PROJECT
        self.assertEqual(self.docker("ps", "-aq", "--filter", label), b"")
        self.assertEqual(self.docker("network", "ls", "-q", "--filter", label), b"")

    def assertOracleSees(self, raw, before):
        """Each change of a setting that the state keeps gives a difference: the state is not
        blind to what it is meant to compare."""
        missed = []

        def check(description, change):
            changed = copy.deepcopy(raw)
            change(changed)
            if not compose_state.differences(before, compose_state.state(changed)):
                missed.append(description)

        # The containers of `docker-compose run` are left out by design.
        kept = [i for i, c in enumerate(raw["containers"])
                if (c["Config"].get("Labels") or {}).get(compose_state.ONEOFF) != "True"]
        first = raw["containers"][kept[0]]
        for section, dropped in (("Config", {"Volumes"}), ("HostConfig", {"Binds", "Mounts", "Tmpfs"})):
            for key, value in first[section].items():
                if key in dropped:
                    continue
                for new in mutations(value):
                    def change(r, section=section, key=key, new=new):
                        r["containers"][kept[0]][section][key] = new
                    check("%s.%s = %s" % (section, key, json.dumps(new)), change)
        check("a container less", lambda r: r["containers"].pop(kept[-1]))
        check("a container stopped", lambda r: r["containers"][kept[0]]["State"].update(Running=False))
        for c_index in kept:
            c = raw["containers"][c_index]
            # tmpfs mounts are read from HostConfig, below.
            for index, mount in enumerate(c.get("Mounts") or []):
                if mount["Type"] == "tmpfs":
                    continue
                changes = [("RW", not mount["RW"])]
                if mount["Type"] == "volume":
                    changes.append(("Name", mount["Name"] + "-changed"))
                else:
                    changes.append(("Source", mount["Source"] + "-changed"))
                    changes.append(("Propagation", "rslave" if mount["Propagation"] == "rshared" else "rshared"))
                for field, new in changes:
                    def change(r, c_index=c_index, index=index, field=field, new=new):
                        r["containers"][c_index]["Mounts"][index][field] = new
                    check("Mounts[%d].%s of %s" % (index, field, c["Name"]), change)
            host = c["HostConfig"]
            for index, bind in enumerate(host.get("Binds") or []):
                if bind.endswith(":nocopy"):
                    def change(r, c_index=c_index, index=index):
                        binds = r["containers"][c_index]["HostConfig"]["Binds"]
                        binds[index] = binds[index][:-len(":nocopy")]
                    check("HostConfig.Binds[%d] without nocopy" % index, change)
            for index, mount in enumerate(host.get("Mounts") or []):
                def change(r, c_index=c_index, index=index):
                    m = r["containers"][c_index]["HostConfig"]["Mounts"][index]
                    if m["Type"] == "tmpfs":
                        m["TmpfsOptions"]["SizeBytes"] += 1
                    else:
                        m.setdefault("VolumeOptions", {})["NoCopy"] = not m["VolumeOptions"].get("NoCopy")
                if mount["Type"] != "bind":
                    check("HostConfig.Mounts[%d] of %s" % (index, c["Name"]), change)
            for target in host.get("Tmpfs") or {}:
                def change(r, c_index=c_index, target=target):
                    tmpfs = r["containers"][c_index]["HostConfig"]["Tmpfs"]
                    tmpfs[target] = ",".join(filter(None, [tmpfs[target], "size=3m"]))
                check("HostConfig.Tmpfs[%s] of %s" % (target, c["Name"]), change)
            for net in (c["NetworkSettings"].get("Networks") or {}):
                def change(r, c_index=c_index, net=net):
                    endpoint = r["containers"][c_index]["NetworkSettings"]["Networks"][net]
                    endpoint["Aliases"] = (endpoint.get("Aliases") or []) + ["changed"]
                check("an alias on %s of %s" % (net, c["Name"]), change)
        for kind, fields in (("networks", ("Options", "Labels", "Internal", "EnableIPv6")),
                             ("volumes", ("Options", "Labels", "Driver"))):
            for index, item in enumerate(raw[kind]):
                for field in fields:
                    if compose_state.ANONYMOUS.match(item["Name"]):
                        continue
                    def change(r, kind=kind, index=index, field=field):
                        r[kind][index][field] = mutations(r[kind][index][field])[0]
                    check("%s %s's %s" % (kind, item["Name"], field), change)
        self.assertEqual(missed, [], "changes that the state does not see")

    def assertSameState(self, before, phase, source):
        after = compose_state.state(self.capture())
        self.save("state-%s.json" % phase, after)
        found = compose_state.differences(before, after)
        with open(source, encoding="utf-8") as file:
            text = file.read()
        self.assertEqual(found, [], "%s, from %s, the state differs (before -> after); the file:\n%s"
                         % (phase, source, text))

    def bring_back(self, source, variables, down_with, down_variables):
        """Down from `down_with`, keeping the volumes; up from `source`."""
        self.compose(down_with, "down", variables=down_variables)
        self.after_down()
        self.assertNothingButVolumesLeft()
        up = self.compose(source, "up", "-d", variables=variables, check=False)
        self.save("up-%s.log" % os.path.basename(source), (up.stdout + up.stderr).decode(errors="replace"))
        if up.returncode != 0:
            raise Failed("up -d from %s: exit status %d\n%s" % (source, up.returncode,
                                                                 up.stderr.decode(errors="replace")))
        self.assertNotIn(UNSET_VARIABLE, up.stderr.decode(errors="replace"))
        self.after_bring_back(source == self.original)

    def changed_original(self):
        """The original file with one label more on its first service: a file that must fail."""
        import yaml
        with open(self.original, encoding="utf-8") as file:
            document = yaml.safe_load(file)
        service = next(iter(document["services"].values()))
        labels = service.setdefault("labels", {})
        if isinstance(labels, list):
            labels.append("org.example.changed=1")
        else:
            labels["org.example.changed"] = "1"
        path = os.path.join(self.sample, "changed.yml")
        with open(path, "w", encoding="utf-8") as file:
            yaml.safe_dump(document, file, sort_keys=False)
        return path

    def export(self):
        """The files that `recompose -full` writes through each client: {content: [(version, path)]}."""
        files = {}
        for version, folder in self.clients():
            path = self.path_in("exported-docker-%s.yml" % version)
            result = self.run_program(["-full", "-s", self.PROJECT, "-o", path], client_dir=folder)
            self.assertExported(result, self.PROJECT, path)
            with open(path, encoding="utf-8") as file:
                content = file.read()
            self.save(os.path.basename(path), content)
            files.setdefault(content, []).append((version, path))
        return files

    def test_round_trip(self):
        self.build_image()
        self.prepare()
        self.addCleanup(self.remove_outside)
        self.addCleanup(self.compose, self.original, "down", "-v", "--remove-orphans",
                        variables=True, check=False)
        self.compose(self.original, "up", "-d", variables=True)
        self.after_up()
        self.write_data()
        raw = self.capture()
        before = compose_state.state(raw)
        self.save("state-original.json", before)
        self.assertOracleSees(raw, before)

        from_original = os.environ.get("RECREATE_FROM_ORIGINAL")
        if from_original == "1":
            sources = [(self.original, True)]
        elif from_original == "changed":
            sources = [(self.changed_original(), True)]
        else:
            files = self.export()
            # Each client's inspection is the engine's JSON, so the files should be the same; if
            # they are not, each comes back on its own.
            sources = [(paths[0][1], False) for paths in files.values()]
        down_with, down_variables = self.original, True
        for source, variables in sources:
            config = self.compose(source, "config", "-q", variables=variables, check=False)
            self.assertEqual((config.returncode, config.stderr.decode(errors="replace")), (0, ""),
                             "docker-compose -f %s config -q" % source)
            with self.subTest(phase="volumes kept", source=source):
                self.bring_back(source, variables, down_with, down_variables)
                self.assertSameState(before, "volumes-kept", source)
                self.assertEqual(self.read_data(), [], "volumes whose data did not come back")
            down_with, down_variables = source, variables
            with self.subTest(phase="volumes made anew", source=source):
                self.compose(source, "down", variables=variables)
                label = "label=com.docker.compose.project=" + self.PROJECT
                own = self.docker("volume", "ls", "-q", "--filter", label).decode().split()
                if own:
                    self.docker("volume", "rm", *own)
                self.bring_back(source, variables, source, variables)
                self.assertSameState(before, "volumes-made-anew", source)


class WiredTest(RoundTrip):
    PROJECT = "wired"

    def prepare(self):
        self.docker("network", "create", "wired-outside")
        self.docker("run", "-d", "--name", "wired-outsider", "--network", "wired-outside", "wired/app:1")

    def remove_outside(self):
        self.docker("rm", "-f", "wired-outsider", check=False)
        self.docker("network", "rm", "wired-outside", check=False)


class VaultTest(RoundTrip):
    PROJECT = "vault"
    DATA = (("store", "/var/lib/store"), ("store", "/var/lib/bound"), ("store", "/var/lib/outside"),
            ("keeper", "/srv/labelled"))

    def prepare(self):
        for folder in ("host", "shared", "bound"):
            os.makedirs(os.path.join(self.sample, folder), exist_ok=True)
        shared = os.path.join(self.sample, "shared")
        self.engine.in_mount_namespace("sh", "-c", 'mount --bind "$1" "$1" && mount --make-rshared "$1"',
                                       "sh", shared)
        self.docker("volume", "create", "vault-outside")

    def remove_outside(self):
        self.docker("volume", "rm", "vault-outside", check=False)
        self.engine.in_mount_namespace("umount", os.path.join(self.sample, "shared"), check=False)


class ExtrasTest(RoundTrip):
    PROJECT = "extras"

    def setUp(self):
        super().setUp()
        # blkio_config needs a block device; any will do.
        devices = [d for d in sorted(os.listdir("/sys/block"))
                   if os.path.exists("/dev/" + d) and stat.S_ISBLK(os.stat("/dev/" + d).st_mode)]
        if not devices:
            self.fail("no block device in /dev for blkio_config")
        self.variables["BLOCK_DEVICE"] = "/dev/" + devices[0]

    def run_loose(self):
        self.docker("run", "-d", "--name", "extras-loose", "--label",
                    "com.docker.compose.project=extras", "-e", "LOOSE=1", "extras/app:1")

    def after_up(self):
        self.run_loose()
        self.compose(self.original, "run", "-d", "store", variables=True)

    def after_bring_back(self, from_original):
        if from_original:
            self.run_loose()

    def after_down(self):
        # compose leaves alone a container that is not one of its services.
        self.docker("rm", "-f", "extras-loose", check=False)

    remove_outside = after_down


if __name__ == "__main__":
    engine_case.main()
