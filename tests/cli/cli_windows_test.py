# SPDX-License-Identifier: Apache-2.0
"""Runs the Windows program under an emulator (Wine) against the fake docker client and checks
what differs on Windows: lookup through PATHEXT and the current directory, batch files, wide
command lines, line feeds without carriage returns, exit-status texts.

Usage: cli_windows_test.py PROGRAM FAKE_DOCKER_DIR EMULATOR... [-- unittest options]
"""

import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cli_test as base  # noqa: E402  (the scenario helpers and the expected templates)

EMULATOR = []
NOT_FOUND = b'Error fetching container list: exec: "docker": executable file not found in %PATH%'
RELATIVE = (b'Error fetching container list: exec: "docker": '
            b"cannot run executable found relative to current directory")
CAFE = "caf\u00e9\u2603"


def windows_path(path):
    """The name under which Wine's default Z: drive shows a host path."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class WindowsCliTest(base.CliTest):
    """The Linux set-up, runs and assertions, with the program under the emulator."""

    # The judges run in the native build, on the files of the same program logic.
    JUDGE_FILES = False

    TEMP_PREFIX = "recompose-win-"

    def host_path(self, path):
        return windows_path(path)

    def set_search_path(self, environment, path):
        """`path` lists the directories that Wine puts in front of PATH ("" for an empty entry);
        None: the fake client's."""
        environment["WINEDEBUG"] = "-all"
        search = [base.FAKE_DIR] if path is None else path
        environment["WINEPATH"] = ";".join(windows_path(d) if d else "" for d in search)
        environment.pop("NoDefaultCurrentDirectoryInExePath", None)

    def command(self, args, argv0):
        return [*EMULATOR, base.PROGRAM, *args], None

    def bin_dir(self, name, files=("docker.exe",)):
        """A directory holding copies of the fake client under the given names."""
        path = self.path_in(name)
        os.makedirs(path, exist_ok=True)
        fake = os.path.join(base.FAKE_DIR, "docker.exe")
        for file in files:
            if file.endswith(".bat") or file.endswith(".cmd"):
                # A wrapper script of the kind some installations put on PATH.
                with open(os.path.join(path, file), "wb") as script:
                    script.write(b'@"' + windows_path(fake).encode() + b'" %*\r\n')
            else:
                shutil.copy(fake, os.path.join(path, file))
        return path


class LookupTest(WindowsCliTest):
    SCENARIO = base.ps(b"c1 web nginx shop", b"c2 db postgres shop") + [base.ANY_INSPECTION]

    def test_finds_docker_exe_through_pathext_and_passes_the_templates_unchanged(self):
        run = self.run_program([], self.SCENARIO)
        self.assertEqual((run.stdout, run.stderr, run.code), (base.listing(b"shop"), b"", 0))
        self.assertEqual(run.calls, [base.ps_call(), base.inspect_call(b"c1"),
                                     base.inspect_call(b"c2")])

    # PATHEXT itself cannot be set from outside under Wine, whose registry value wins; the unit
    # tests of the runner cover its order.
    def test_a_batch_file_gets_the_arguments_unchanged_and_cannot_be_injected(self):
        wrapper = self.bin_dir("wrapper", ["docker.bat"])
        injection = b'x"&echo pwned>pwned.txt&"'
        run = self.run_program([], base.ps(b"c1 web nginx shop") + [base.ANY_INSPECTION],
                               path=[wrapper])
        self.assertEqual((run.stdout, run.stderr, run.code), (base.listing(b"shop"), b"", 0))
        self.assertEqual(run.calls, [base.ps_call(), base.inspect_call(b"c1")])

        run = self.run_program([], base.ps(injection + b" web nginx shop") + [base.ANY_INSPECTION],
                               path=[wrapper])
        script = windows_path(os.path.join(wrapper, "docker.bat")).encode()
        self.assertFatal(run, b"Error fetching container list: fork/exec " + script +
                         b': argument 4 cannot be passed to a batch file safely: cmd.exe would '
                         b'act on its "&"')
        self.assertEqual(run.calls, [base.ps_call()])
        self.assertFalse(os.path.exists(self.path_in("pwned.txt")))

    def test_current_directory_rule(self):
        work = self.bin_dir("work")
        other = self.bin_dir("other")
        scenario = base.ps(b"c1 web nginx shop") + [base.ANY_INSPECTION]
        cases = [
            ("a copy in the current directory only", [self.path_in("empty")], {}, RELATIVE),
            ("another copy first on PATH", [other], {}, RELATIVE),
            ("the same file through PATH", [work], {}, None),
            ("the current directory not looked at", [other],
             {"NoDefaultCurrentDirectoryInExePath": ""}, None),
            ("not looked at, nothing on PATH", [self.path_in("empty")],
             {"NoDefaultCurrentDirectoryInExePath": "1"}, NOT_FOUND),
            # Nor through an empty entry of PATH, which names no directory here.
            ("not looked at through an empty PATH entry", ["", self.path_in("empty")],
             {"NoDefaultCurrentDirectoryInExePath": "1"}, NOT_FOUND),
        ]
        for what, search, env, error in cases:
            with self.subTest(what):
                run = self.run_program([], scenario, path=search, cwd=work, env=env)
                if error:
                    self.assertFatal(run, error)
                    self.assertEqual(run.calls, [])
                else:
                    self.assertEqual((run.stdout, run.code), (base.listing(b"shop"), 0))


class RecreateBatchTest(WindowsCliTest):
    def test_inspect_is_split_where_the_command_line_is_full(self):
        # CreateProcessW takes 32,767 units, its NUL included, of which the quoted path of the
        # program takes its part; each argument costs its quoted length and a blank. The IDs of
        # the first command, full or shortened, fill it to the last unit.
        program = windows_path(os.path.join(base.FAKE_DIR, "docker.exe"))
        room = 32767 - 1 - (len(program) + 2)
        lengths, left = [], room - (1 + len("inspect"))
        while left:
            # Whatever is left for the next ID must hold at least a short one: 12 digits.
            length = left - 1 if left <= 65 else left - 14 if left < 78 else 64
            lengths.append(length)
            left -= 1 + length
        scenario, ids = base.replica_scenario(1100, lengths)
        batches, used = [], room
        for container_id in ids:
            if used + 1 + len(container_id) > room:
                batches.append([b"inspect"])
                used = 1 + len("inspect")
            batches[-1].append(container_id)
            used += 1 + len(container_id)
        self.assertEqual(batches[0][1:], ids[:len(lengths)])
        self.assertEqual(len(batches), 3)

        run = self.run_program(["-full", "-s", "shop"], scenario)
        self.assertEqual(self.assertExported(run, b"shop", b"docker-compose.yml"),
                         base.REPLICA_FILE % 1100)
        # After the engine question, whose template's quotes come through whole, and the listing.
        self.assertEqual(run.calls[:2], [base.engine_question_call(), base.full_ps_call()])
        self.assertEqual(run.calls[2:5], batches)
        self.assertEqual([call[0] for call in run.calls[5:]], [b"image", b"network", b"volume"])


class ContainersTest(WindowsCliTest, base.ContainersTest):
    """Containers exported by name, as on Linux: the names, IDs and starts of IDs through the
    Windows command line, unknown names, a task, -s with names, the listing's block."""


class HostCaptureTest(WindowsCliTest, base.HostCaptureTest):
    """The whole host into a folder: the layout, the collisions, the second capture and the
    failed writes through the Windows file API (MoveFileExW over the file, CreateDirectoryW)."""


class ConsoleTest(WindowsCliTest):
    def test_output_has_line_feeds_only(self):
        run = self.run_program(["-h"])
        self.assertEqual(run.code, 0)
        self.assertRegex(run.stderr, rb"\AUsage of [^\n]*recompose\.exe:\n  -all\n")
        self.assertNotIn(b"\r", run.stderr)
        run = self.run_program(["-x"])
        self.assertEqual(run.code, 2)
        self.assertTrue(run.stderr.startswith(b"flag provided but not defined: -x\nUsage of "))
        self.assertNotIn(b"\r", run.stderr)

    def test_version_and_full_listing(self):
        run = self.run_program(["-version"])
        self.assertEqual((run.stdout, run.stderr, run.code),
                         (b"recompose " + base.project_version() + b"\n", b"", 0))
        run = self.run_program(["--full"], base.ps(b"c1 web nginx shop"))
        self.assertEqual((run.stdout, run.stderr, run.code), (base.listing(b"shop"), b"", 0))
        self.assertEqual(run.calls, [base.engine_question_call(), base.full_ps_call()])

    def test_full_export_to_standard_output_keeps_its_bytes(self):
        run = self.run_program(["-full", "-s", "shop", "-o", "-"],
                               base.full_scenario("recreate-shop"))
        self.assertEqual((run.stdout, run.stderr, run.code),
                         (base.FullExportTest.SHOP_FILE,
                          base.success_line(b"shop", base.TO_STANDARD_OUTPUT) +
                          base.START_ORDER_NOTE, 0))
        self.assertFalse(os.path.exists(self.path_in("-")))

    def test_non_ascii_names_keep_their_bytes(self):
        key = CAFE.encode()
        run = self.run_program([], base.ps(b"c1 web nginx " + key) + [base.ANY_INSPECTION])
        self.assertEqual((run.stdout, run.stderr, run.code), (base.listing(key), b"", 0))
        run = self.run_program(["-s", CAFE + "!"], base.ps(b"c1 web nginx " + key) +
                               [base.ANY_INSPECTION])
        self.assertFatal(run, b"Stack or project '" + key + b"!' not found.")

    def test_exit_status_texts(self):
        for code, text in (("3", b"exit status 3"), ("65535", b"exit status 65535"),
                           ("65536", b"exit status 0x10000")):
            with self.subTest(code=code):
                run = self.run_program([], ["ps exit " + code])
                self.assertFatal(run, b"Error fetching container list: " + text)

    def test_export_to_a_non_ascii_path(self):
        key = CAFE.encode()
        name = "d\u00e9p\u00f4t \u2603.yml"
        scenario = base.ps(b"c1 web nginx " + key) + [base.ANY_INSPECTION]
        run = self.run_program(["-s", CAFE, "-o", name], scenario)
        written = self.assertExported(run, key, name)
        self.assertIn(b"services:\n", written)
        self.assertNotIn(b"\r", written)


if __name__ == "__main__":
    base.PROGRAM, base.FAKE_DIR = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rest = sys.argv[3:]
    end = rest.index("--") if "--" in rest else len(rest)
    EMULATOR = rest[:end]
    unittest.main(argv=[sys.argv[0]] + rest[end + 1:], verbosity=2)
