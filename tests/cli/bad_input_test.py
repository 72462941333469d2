# SPDX-License-Identifier: Apache-2.0
"""Feeds the built program bad input, through the fake docker client, and checks that each run
ends with the exact output and exit status, and that no file is written or changed unless the run
succeeds.

The failure tables of the whole-program tests are here: a failing or missing client
(DockerFailureTest), an inspection that fails (the same class, recreate mode's batch inspections
included), a file that cannot be written (OddBytesExportTest.test_export_that_cannot_write_its_file). A new case of a failure that ends in
a fatal-error line goes into the table of its kind here, not into cli_test.py.

Usage: bad_input_test.py PROGRAM FAKE_DOCKER_DIR [unittest options]
"""

import os
import shutil
import sys
import unittest

import yaml

import cli_test
from cli_test import ANY_INSPECTION, FAKE_NAME, CliTest, escape, inspect, inspect_call, listing, ps
from cli_test import ps_call, usage, full_scenario, fixture_objects, full_ps_call
from checks import files_in

FETCH = b"Error fetching container list: "
NOT_FOUND = FETCH + b'exec: "docker": executable file not found in $PATH'
SENTINEL = b"services: {}\n# the user's own file\n"
# Three containers of the stack p; the middle one is the one that goes wrong.
THREE = ps(b"c1 a img p", b"c2 b img p", b"c3 c img p")
EXPORT = ["-s", "p", "-o", "out.yml"]


class BadInputTest(CliTest):
    def snapshot(self):
        """Every file of the working directory but the fake's scenario and log, with its content."""
        return files_in(self.dir)

    def place_output(self, existing):
        """out.yml holds the user's own file, or is not there."""
        out = self.path_in("out.yml")
        if existing:
            with open(out, "wb") as file:
                file.write(SENTINEL)
        elif os.path.exists(out):
            os.remove(out)

    def assertFailsLeavingFiles(self, scenario, message, path=None, calls=None):
        """In either mode, with and without an output file already there, the run ends with the
        fatal-error line `message` and leaves every file as it was."""
        for args, existing in (([], True), (EXPORT, False), (EXPORT, True)):
            with self.subTest(args=args, existing=existing):
                self.place_output(existing)
                with self.assertFilesUnchanged():
                    run = self.run_program(args, scenario, path=path)
                self.assertFatal(run, message)
                if calls is not None:
                    self.assertEqual(run.calls, calls)

    def assertListsLeavingNoFile(self, scenario, keys):
        run = self.run_program([], scenario)
        self.assertListing(run, listing(*keys) if keys else cli_test.NONE_FOUND)
        self.assertFalse(os.path.exists(self.path_in("out.yml")))
        return run

    def assertExported(self, run, stack, path=b"out.yml", notes=b""):
        """The run wrote the file at `path` and then said so; returns the file's content."""
        return super().assertExported(run, stack, path, notes=notes)


class DockerFailureTest(BadInputTest):
    def test_no_usable_docker_on_the_search_path(self):
        os.makedirs(self.path_in("empty"))
        os.makedirs(self.path_in("has-dir", FAKE_NAME))
        os.makedirs(self.path_in("has-file"))
        shutil.copy(os.path.join(cli_test.FAKE_DIR, FAKE_NAME), self.path_in("has-file", FAKE_NAME))
        os.chmod(self.path_in("has-file", FAKE_NAME), 0o644)
        for case in ("empty", "has-dir", "has-file"):
            with self.subTest(case=case):
                self.assertFailsLeavingFiles(THREE, NOT_FOUND, path=self.path_in(case), calls=[])

    def test_an_empty_search_path_does_not_name_the_current_directory(self):
        # An empty entry of a PATH names the current directory, but a PATH that is empty as a
        # whole has no entry at all: the docker in the working directory is never looked at.
        shutil.copy(os.path.join(cli_test.FAKE_DIR, FAKE_NAME), self.path_in(FAKE_NAME))
        self.assertFailsLeavingFiles(THREE, NOT_FOUND, path="", calls=[])

    def test_listing_that_fails(self):
        cases = [
            (["ps exit 1"], b"exit status 1"),
            (["ps exit 125"], b"exit status 125"),
            (["ps exit 255"], b"exit status 255"),
            (THREE + ["ps exit 255"], b"exit status 255"),
            (["ps print c1 a img p1\\n", "ps exit 3"], b"exit status 3"),
            (THREE + ["ps signal 9"], b"signal: killed"),
            (["ps print c1 a img p1\\n", "ps signal 9"], b"signal: killed"),
            (["ps signal 15"], b"signal: terminated"),
            (["ps signal 11"], b"signal: segmentation fault"),
            (ps(b"c1 a img p", b"c2 b img " + b"k" * (65536 - 9)), b"line reader: token too long"),
        ]
        for scenario, message in cases:
            with self.subTest(message=message):
                calls = [ps_call()] + ([inspect_call(b"c1")] if b"token" in message else [])
                self.assertFailsLeavingFiles(scenario + [ANY_INSPECTION], FETCH + message,
                                             calls=calls)

    def test_inspection_that_fails_in_the_middle_of_the_list(self):
        cases = [
            ([], b"exit status 1"),  # the container went away
            (["inspect c2 exit 125"], b"exit status 125"),
            (["inspect c2 exit 7"], b"exit status 7"),
            (["inspect c2 signal 9"], b"signal: killed"),
            (["inspect c2 signal 6"], b"signal: aborted"),
            (["inspect c2 print A=1  bridge \\n"], b"inspect c2: output is not valid JSON"),
            (["inspect c2 print "], b"inspect c2: output is not valid JSON"),
            (['inspect c2 print [["A=1"],"net'], b"inspect c2: output is not valid JSON"),
            (['inspect c2 print [null,"a"] [null]\\n'], b"inspect c2: output is not valid JSON"),
            (["inspect c2 print " + escape(b'[["A=caf\xe9"]]')],
             b"inspect c2: output is not valid JSON"),
            (["inspect c2 print " + escape(b'[null,"n\xff"]')],
             b"inspect c2: output is not valid JSON"),
            # The parser would take the NUL for the end of its input.
            (["inspect c2 print " + escape(b"[null]\0xyz")],
             b"inspect c2: output is not valid JSON"),
            (['inspect c2 print {"Env":null}'],
             b"inspect c2: output is not an array that begins with the environment"),
            (["inspect c2 print []"],
             b"inspect c2: output is not an array that begins with the environment"),
            (['inspect c2 print ["A=1"]'], b"inspect c2: environment is neither an array nor null"),
            (['inspect c2 print [["A=1",2]]'], b"inspect c2: environment entry is not a string"),
            (['inspect c2 print [null,"a",null]'], b"inspect c2: network name is not a string"),
            (["inspect c2 repeat 1000000 [", "inspect c2 repeat 1000000 ]"],  # deep, not long
             b"inspect c2: environment entry is not a string"),
        ]
        for extra, message in cases:
            with self.subTest(extra=extra):
                scenario = THREE + [inspect("c1", ["A=1"]), inspect("c3")] + extra
                self.assertFailsLeavingFiles(
                    scenario, FETCH + message,
                    calls=[ps_call(), inspect_call(b"c1"), inspect_call(b"c2")])

    def test_recreate_mode_inspection_that_fails(self):
        web, db = (c["Id"] for c in fixture_objects("recreate-shop", "containers.json"))
        image = fixture_objects("recreate-shop", "images.json")[0]["Id"]
        with open(os.path.join(cli_test.DATA, "recreate-shop", "containers.json"), "rb") as file:
            captured = file.read()
        gone = b" (has a container of the stack been removed since it was listed?)"
        inspect = [b"inspect", web[:12].encode(), db[:12].encode()]
        cases = [
            # The container went away between the listing and the inspection.
            ([db], [], b"docker inspect: exit status 1" + gone, 2),
            ([], ["containers exit 125"], b"docker inspect: exit status 125" + gone, 2),
            ([], ["containers signal 9"], b"docker inspect: signal: killed", 2),
            ([], ["containers print [{"], b"docker inspect: output is not JSON", 2),
            ([], ["containers print " + escape(captured[:len(captured) // 2])],
             b"docker inspect: output is not JSON", 2),
            ([], ["containers print " + escape(captured + b"[]")],
             b"docker inspect: output is not JSON", 2),
            ([], ["containers print {}"], b"docker inspect: output is not a JSON array", 2),
            ([], ["containers print " + "[" * 1000 + "]" * 1000],
             b"docker inspect: output nests deeper than 512 levels", 2),
            ([], ["containers print []"], b"docker inspect: 2 containers asked for, 0 answered", 2),
            ([], ['containers print [{"Id":5}]'], b"docker inspect: container 1: Id is not a string",
             2),
            ([], ['containers print [{"Id":"' + web + '","Config":{"Env":"A=1"}},{"Id":"' + db +
                  '"}]'], b"docker inspect: container 1: Config.Env is not an array", 2),
            ([image], [], b"docker image inspect: exit status 1", 3),
            ([], ["images print [1]"], b"docker image inspect: image 1 is not an object", 3),
            ([], ["networks exit 1"], b"docker network inspect: exit status 1", 4),
            ([], ['volumes print [{"Name":"x"}]'],
             b"docker volume inspect: volume 1 of the answer is not shop_data, as asked", 5),
        ]
        for drop, extra, reason, count in cases:
            with self.subTest(reason=reason, extra=[e[:40] for e in extra]):
                for existing in (False, True):
                    self.place_output(existing)
                    with self.assertFilesUnchanged():
                        run = self.run_program(["-full", "-s", "shop", "-o", "out.yml"],
                                               full_scenario("recreate-shop", drop) + extra)
                    self.assertFatal(run, b"Error inspecting stack shop: " + reason)
                    # The engine question, then the batch commands, one after another, up to the
                    # one that failed.
                    self.assertEqual(run.calls[0], cli_test.engine_question_call())
                    self.assertEqual(len(run.calls), count + 1)
                    self.assertEqual(run.calls[2], inspect)

    def test_recreate_mode_without_the_engines_answer(self):
        # podman's own client has no swarm and fails the template, as does a client that reaches
        # no engine: asked again in podman's form, which fails too here, it stands for no manager,
        # every log driver taken as configured, the stock pools.
        with open(os.path.join(cli_test.DATA, "podman-info.txt"), "rb") as file:
            podman = file.read().split(b"\nexit status")[0] + b"\n"
        without = [line for line in full_scenario("recreate-shop") if not line.startswith("info ")]
        for answer in (["info exit 125"], ["info print " + escape(podman), "info exit 125"],
                       ["info signal 9"]):
            with self.subTest(answer=answer):
                run = self.run_program(["-full", "-s", "shop", "-o", "out.yml"], without + answer)
                file = self.assertExported(run, b"shop", notes=cli_test.START_ORDER_NOTE)
                self.assertIn(b"\n    logging:\n      driver: json-file\n", file)
                self.assertNotIn(b"subnet", file)
                self.assertEqual(run.calls[:3], [cli_test.engine_question_call(),
                                                 cli_test.podman_question_call(), full_ps_call()])
                self.assertEqual([call[0] for call in run.calls].count(b"info"), 2)

    def test_recreate_mode_refuses_an_engine_answer_of_the_wrong_shape(self):
        cases = [
            ("nonsense", b"docker info: output is not JSON"),
            ('"json-file"', b"docker info: output is not an object"),
            ('{"Swarm":{"ControlAvailable":"yes"}}',
             b"docker info: Swarm.ControlAvailable is not a boolean"),
            ('{"DefaultAddressPools":[{"Base":"10.0.0.0/8","Size":"24"}]}',
             b"docker info: DefaultAddressPools[0].Size is not a number"),
        ]
        without = [line for line in full_scenario("recreate-shop") if not line.startswith("info ")]
        for answer, reason in cases:
            with self.subTest(answer=answer):
                with self.assertFilesUnchanged():
                    run = self.run_program(["-full", "-s", "shop", "-o", "out.yml"],
                                           without + ["info print " + answer])
                self.assertFatal(run, b"Error asking the engine: " + reason)
                self.assertEqual(run.calls, [cli_test.engine_question_call()])

    def test_named_containers_inspection_that_fails(self):
        store = b"77336cf87ecc7b80"
        named = [b"capture_store_1", b"capture_app_1"]
        cases = [
            (["containers exit 125"], b"docker inspect: exit status 125", 2),
            (["containers signal 9"], b"docker inspect: signal: killed", 2),
            (["containers print [{"], b"docker inspect: output is not JSON", 2),
            (["containers print [{"] + ["containers exit 1"], b"docker inspect: exit status 1", 2),
            (["containers print {}"], b"docker inspect: output is not a JSON array", 2),
            (['containers print [{"Id":5}]'], b"docker inspect: container 1: Id is not a string",
             2),
            # The client answers more than it was asked, or something else.
            (['containers print [{"Id":"' + store.decode() + '","Name":"/capture_store_1"},'
              '{"Id":"ff","Name":"/other"}]'],
             b"docker inspect: container 2 of the answer is not capture_app_1, as asked", 2),
            (["images exit 1"], b"docker image inspect: exit status 1", 3),
            (["volumes exit 1"], b"docker volume inspect: exit status 1", 4),
        ]
        for extra, reason, count in cases:
            with self.subTest(reason=reason):
                for existing in (False, True):
                    self.place_output(existing)
                    with self.assertFilesUnchanged():
                        run = self.run_program([b"-full", b"-o", b"out.yml", *named],
                                               cli_test.engine_scenario() + extra)
                    self.assertFatal(run, b"Error inspecting containers: " + reason)
                    self.assertEqual(len(run.calls), count)
                    self.assertEqual(run.calls[1], cli_test.container_inspect_call(*named))

    def test_an_id_with_a_nul_byte_is_not_cut_short(self):
        # The child would get the ID up to the NUL only, which names another container.
        program = os.path.join(cli_test.FAKE_DIR, FAKE_NAME).encode()
        self.assertFailsLeavingFiles(
            ps(b"c1 a img p", b"c2\0x b img p") + [ANY_INSPECTION],
            FETCH + b"fork/exec " + program + b": argument 4 holds a NUL byte",
            calls=[ps_call(), inspect_call(b"c1")])


class ListingBytesTest(BadInputTest):
    def test_odd_bytes_in_the_listing(self):
        cases = [
            # NUL bytes are ordinary bytes of their words.
            ([b"c1 a\0b img\0 p\0q"], [b"p\0q"]),
            # A carriage return alone ends no line but is white space; one before a line feed goes.
            ([b"c1 a img p\rq", b"c2 b img r\r\r", b"c3\rc\rimg\rs\r"], [b"q", b"r", b"s"]),
            ([b"c1 a img\rp"], [b"p"]),
            # Bytes that are not UTF-8 stay as they are, and are no white space.
            ([b"c\xff n\xfe i\xc0\xaf p\xe2\x80 s\xed\xa0\x80"], [b"s\xed\xa0\x80"]),
            ([b"c1 n i p\xe2\x80\xe2\x80\xa8"], [b"p\xe2\x80"]),
        ]
        for lines, keys in cases:
            with self.subTest(lines=lines):
                scenario = ps(*lines) + [ANY_INSPECTION]
                self.assertListsLeavingNoFile(scenario, keys)

    def test_ids_reach_the_inspection_unchanged(self):
        ids = [b"c\xff\xfe", b"c\x01\x7f", b"c\xed\xa0\x80"]
        run = self.assertListsLeavingNoFile(
            ps(*[i + b" n img p" for i in ids]) + [ANY_INSPECTION], [b"p"])
        self.assertEqual(run.calls, [ps_call()] + [inspect_call(i) for i in ids])


class OddBytesExportTest(BadInputTest):
    def test_odd_bytes_reach_the_file_unchanged(self):
        lines = [
            b"c1 a\0b img\0 p",
            b"c2\rn\xff\xfe\ri\xc0\xaf\rp\r\r",
            b"c\xed\xa0\x80 caf\xc3\xa9 img\xe2\x80 q p",
        ]
        scenario = ps(*lines) + [
            inspect("c1", ["A=1\tB", "MOTD=a\nb"], ["n\0"]),
            inspect("c2", None, ["caf\u00e9"]),
            "inspect * print " + escape(b'[[],"x\\u0000"]'),  # IDs in the scenario are ASCII
        ]
        with open(self.path_in("out.yml"), "wb") as file:
            file.write(SENTINEL * 100)  # longer than the new content
        run = self.run_program(EXPORT, scenario)
        self.assertEqual(self.assertExported(run, b"p"), (
            'services:\n'
            '  "a\\0b":\n'
            '    environment:\n'
            '    - "A=1\\tB"\n'
            '    - |-\n'
            '      MOTD=a\n'
            '      b\n'
            '    image: "img\\0"\n'
            '    networks:\n'
            '    - "n\\0"\n'
            '  café:\n'
            '    image: !!binary aW1n4oA=\n'
            '    networks:\n'
            '    - "x\\0"\n'
            '  !!binary bv/+:\n'
            '    image: !!binary acCv\n'
            '    networks:\n'
            '    - café\n').encode())
        self.assertEqual(run.calls[1:], [inspect_call(b"c1"), inspect_call(b"c2"),
                                         inspect_call(b"c\xed\xa0\x80")])

    def test_export_that_cannot_write_its_file(self):
        os.makedirs(self.path_in("dir"))
        with open(self.path_in("keep.yml"), "wb") as file:
            file.write(b"old\n")
        long_path = b"x" * 5000
        missing = self.path_in("missing", "out.yml").encode()
        directory = self.path_in("dir").encode()
        cases = [
            (b"/dev/full", b"write /dev/full: No space left on device"),
            (b"missing/out.yml", b"open missing/out.yml: No such file or directory"),
            (missing, b"open " + missing + b": No such file or directory"),
            (b"dir", b"open dir: Is a directory"),
            (directory, b"open " + directory + b": Is a directory"),
            (b"", b"open : No such file or directory"),
            (long_path, b"open " + long_path + b": File name too long"),
        ]
        runs = [([b"-s", b"p", b"-o", path],
                 b"Error exporting stack p: error writing to file " + path + b": " + reason)
                for path, reason in cases]
        runs += [([b"-s", b"p", b"-o="],
                  b"Error exporting stack p: error writing to file : open : No such file or directory"),
                 ([b"-s", b"P", b"-o", b"keep.yml"], b"Stack or project 'P' not found.")]
        for args, message in runs:
            with self.subTest(args=[arg[:20] for arg in args]):
                self.assertEqual(self.snapshot()["keep.yml"], b"old\n")
                with self.assertFilesUnchanged():
                    run = self.run_program(args, THREE + [ANY_INSPECTION])
                self.assertFatal(run, message)

    def test_recreated_export_that_cannot_write_its_file(self):
        os.makedirs(self.path_in("dir"))
        with open(self.path_in("keep.yml"), "wb") as file:
            file.write(b"old\n")
        cases = [
            (b"/dev/full", b"write /dev/full: No space left on device"),
            (b"missing/out.yml", b"open missing/out.yml: No such file or directory"),
            (b"dir", b"open dir: Is a directory"),
            (b"", b"open : No such file or directory"),
        ]
        for path, reason in cases:
            with self.subTest(path=path):
                with self.assertFilesUnchanged():
                    run = self.run_program([b"-full", b"-s", b"shop", b"-o", path],
                                           full_scenario("recreate-shop"))
                self.assertFatal(run, b"Error exporting stack shop: error writing to file " + path +
                                 b": " + reason)
                self.assertEqual(len(run.calls), 6)  # the engine question first

    def test_a_stack_and_a_file_named_by_junk_bytes(self):
        name = b"\xff\xfe\x01"
        run = self.run_program([b"-s", name, b"-o", name + b".yml"],
                               ps(b"c1 a img " + name) + [ANY_INSPECTION])
        self.assertEqual(self.assertExported(run, name, name + b".yml"),
                         b"services:\n  a:\n    environment:\n    - A=1\n    image: img\n"
                         b"    networks:\n    - default\n")


class LargeOutputTest(BadInputTest):
    def test_drains_and_reads_200_mib(self):
        # 200 MiB of lines with fewer than 3 words, which are skipped, then one container.
        filler = b"x" * 60 + b" y\n"
        count = 200 * 1024 * 1024 // len(filler)
        scenario = ["ps repeat %d %s" % (count, escape(filler).replace("\n", "\\n"))]
        scenario += ps(b"c1 a img big") + [ANY_INSPECTION]
        run = self.assertListsLeavingNoFile(scenario, [b"big"])
        self.assertEqual(run.calls, [ps_call(), inspect_call(b"c1")])
        run = self.run_program(["-s", "big", "-o", "out.yml"], scenario)
        self.assertEqual(self.assertExported(run, b"big"),
                         b"services:\n  a:\n    environment:\n    - A=1\n    image: img\n"
                         b"    networks:\n    - default\n")


class ManyContainersTest(BadInputTest):
    def test_ten_thousand_containers(self):
        lines = b"".join(b"c%d svc-%d img:%d p\n" % (i, i, i) for i in range(10000))
        run = self.run_program(EXPORT, ["ps print " + escape(lines), ANY_INSPECTION])
        text = self.assertExported(run, b"p")
        self.assertEqual(len(run.calls), 10001)
        self.assertEqual(run.calls[-1], inspect_call(b"c9999"))
        loader = getattr(yaml, "CSafeLoader", yaml.SafeLoader)  # the C reader, where there is one
        services = yaml.load(text, Loader=loader)["services"]
        self.assertEqual(list(services), ["svc-%d" % i for i in range(10000)])  # by number
        self.assertEqual(services["svc-9999"],
                         {"environment": ["A=1"], "image": "img:9999", "networks": ["default"]})


class BadOptionsTest(BadInputTest):
    def test_binary_junk(self):
        name = cli_test.PROGRAM.encode()
        cases = [
            ([b"-\xff\xfe"], b"flag provided but not defined: -\xff\xfe\n" + usage(name), 2),
            ([b"--\x01=\xff"], b"flag provided but not defined: -\x01\n" + usage(name), 2),
            ([b"-\x80\x80-s"], b"flag provided but not defined: -\x80\x80-s\n" + usage(name), 2),
            ([b"---\xff"], b"bad flag syntax: ---\xff\n" + usage(name), 2),
            ([b"-h=\xff\xfe"], usage(name), 0),
        ]
        for args, stderr, code in cases:
            with self.subTest(args=args):
                run = self.run_program(args, THREE + [ANY_INSPECTION])
                self.assertEqual((run.stdout, run.stderr, run.code), (b"", stderr, code))
                self.assertEqual(run.calls, [])

    def test_junk_values_are_echoed_unchanged(self):
        for value in (b"\xff\xfe", b"\x01\x1b[31m\x7f\r", b"-h", b" p ", b"p\xc0"):
            with self.subTest(value=value):
                run = self.run_program([b"-s", value, b"-o", b"\xff/out.yml"],
                                       THREE + [ANY_INSPECTION])
                self.assertFatal(run, b"Stack or project '" + value + b"' not found.")

    def test_ten_thousand_arguments(self):
        cases = [
            (["-s", "x"] * 4999 + ["-s=y"], b"Stack or project 'y' not found."),
            (["-o", "out.yml"] * 5000, None),
            (["-s="] + ["-s", "x"] * 4999 + ["--"], b"Stack or project 'x' not found."),
            (["junk"] * 10000, None),
        ]
        for args, message in cases:
            with self.subTest(first=args[:2], last=args[-1]):
                run = self.run_program(args, THREE + [ANY_INSPECTION])
                if message is None:
                    self.assertListing(run, listing(b"p"))
                else:
                    self.assertFatal(run, message)
                self.assertEqual(self.snapshot(), {})
        run = self.run_program(["-o", "x.yml"] * 4998 + EXPORT, THREE + [ANY_INSPECTION])
        self.assertExported(run, b"p")
        self.assertEqual(list(self.snapshot()), ["out.yml"])

    def test_the_longest_value_the_system_passes(self):
        # Linux passes no single argument of more than 128 KiB: the value is 1 MiB where the
        # system allows it, else as long as it allows.
        for size in (1 << 20, (128 << 10) - 1):
            value = (b"stack-" * size)[:size]
            try:
                run = self.run_program([b"-s", value], THREE + [ANY_INSPECTION])
            except OSError:
                continue
            self.assertFatal(run, b"Stack or project '" + value + b"' not found.")
            return
        self.fail("no long argument could be passed")


if __name__ == "__main__":
    cli_test.PROGRAM = os.path.abspath(sys.argv[1])
    cli_test.FAKE_DIR = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
