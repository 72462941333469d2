# SPDX-License-Identifier: Apache-2.0
"""The endings of a program run that every whole-program test checks, against the fake client
or a real engine: the success line of an export, the fatal-error line, and files that a run must
leave as they were. A test case takes them by deriving from RunChecks; its runs carry `stdout`,
`stderr` (bytes) and `code`, and its folder is `self.dir`."""

import contextlib
import os
import re

FATAL_LINE = re.compile(rb"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d) ([^\n]*)\n\Z")
# The fake client's own files, which every run rewrites.
FAKE_FILES = ("scenario", "calls.log")


# success_line's `path` for recreate mode's "-o -", which writes the file to standard output.
TO_STANDARD_OUTPUT = None


def success_line(stack, path):
    """What an export prints once it has written `path`, or the file to standard output."""
    where = (b" to standard output" if path is TO_STANDARD_OUTPUT else
             b" in " + os.fsencode(path))
    return (b"docker-compose.yml generated successfully for stack '" + os.fsencode(stack) +
            b"'" + where + b"\n")


def files_in(folder, ignore=FAKE_FILES):
    """Every file below `folder` but those named in `ignore`, with its content, by relative
    path."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            if name not in ignore and os.path.isfile(path):
                with open(path, "rb") as file:
                    files[os.path.relpath(path, folder)] = file.read()
    return files


class RunChecks:
    def assertFatal(self, run, message):
        """The run ended with the fatal-error line `message` and nothing else."""
        self.assertEqual(run.stdout, b"")
        match = FATAL_LINE.match(run.stderr)
        self.assertIsNotNone(match, run.stderr)
        self.assertEqual(match.group(2), message)
        self.assertEqual(run.code, 1)

    def assertExported(self, run, stack, path, cwd=None, notes=b""):
        """The run wrote `path` (relative to `cwd`, default the test's folder), said so and
        nothing else but recreate mode's `notes` on stderr; returns the file's content."""
        self.assertEqual((run.stdout, run.stderr, run.code),
                         (success_line(stack, path), notes, 0))
        with open(os.path.join(os.fsencode(cwd or self.dir), os.fsencode(path)), "rb") as file:
            return file.read()

    @contextlib.contextmanager
    def assertFilesUnchanged(self, folder=None):
        """No file below `folder` (default: the test's) is made, changed or removed within."""
        folder = folder or self.dir
        before = files_in(folder)
        yield
        self.assertEqual(files_in(folder), before, "the files below " + folder)
