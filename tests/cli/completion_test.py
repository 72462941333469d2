# SPDX-License-Identifier: Apache-2.0
"""Checks the bash, zsh and fish completions against the built program and the fake docker client.

Usage: completion_test.py PROGRAM FAKE_DOCKER_DIR COMPLETIONS_DIR [unittest options]

The program on PATH lists the stacks that the fake client's scenario describes; each shell
completes from that listing. Candidates are checked where the shell hands them out without a
terminal (bash's COMPREPLY, fish's `complete -C`); what a user finally gets on the command line
is checked in real interactive shells on a pseudo-terminal: a line is typed, completed with TAB
and run, and a stand-in command records the words it received.
"""

import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = ""
FAKE_DIR = ""
COMPLETIONS = ""
BASH = "/bin/bash"
ZSH = shutil.which("zsh") or "/usr/bin/zsh"
FISH = shutil.which("fish") or "/usr/bin/fish"

# Stack names that the program lists from the fake client: everything but white space, which
# ends a field of the listing.
NAMES = ["shop", "it's", "*glob?", "-dash", "a:b=c", '"dq"$x\\y', "semi;colon&", "~tilde", "ünï"]
# Names that only a stand-in program can list.
BLANK_NAMES = ["my stack", "two  blanks"]
FILES = ["my file.yml", "other.yml", "sub"]
OPTIONS = ["-all", "-full", "-h", "-o", "-s", "-version"]
LONG_OPTIONS = ["--all", "--full", "--help", "--o", "--s", "--version"]


def scenario_text(lines):
    """Scenario TEXT for bytes: printable ASCII as it is, everything else as \\xHH."""
    data = "".join(line + "\n" for line in lines).encode()
    return "".join(chr(b) if 0x20 <= b < 0x7F and b != 0x5C else "\\x%02x" % b for b in data)


# Containers outside any stack, which the listing with -full names after the stacks.
CONTAINERS = ["lone", "loose-web"]


def listing_scenario(names, containers=()):
    ps = scenario_text(["c%d x img %s" % (i, name) for i, name in enumerate(names)] +
                       ["l%d %s img" % (i, name) for i, name in enumerate(containers)])
    return "ps print %s\ninspect * print [null]\\n\n" % ps


SCENARIOS = {
    "stacks": listing_scenario(NAMES, CONTAINERS),
    "containers": listing_scenario([], CONTAINERS),
    "none": "ps print c1 x img\\n\ninspect * print [null]\\n\n",
    "failing": "ps print oops\\n\nps exit 1\n",
}

STUB = """#!/bin/sh
if [ "$*" = -full ]; then
  printf 'Available stacks or Docker Compose projects to export:\\n- my stack\\n- two  blanks\\n'
else
  printf '%s\\0' "$@" >"$RESULT"
  : >"$DONE"
fi
"""


class Sandbox:
    """A temporary folder with the program on a PATH of its own, a scenario for each case, a
    working folder with a few files and a stand-in program that lists names with blanks."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="recompose-completion-")
        self.bin = os.path.join(self.root, "bin")
        self.work = os.path.join(self.root, "work")
        os.makedirs(self.bin)
        os.makedirs(os.path.join(self.work, "sub"))
        os.makedirs(os.path.join(self.root, "stub"))
        os.symlink(os.path.abspath(PROGRAM), os.path.join(self.bin, "recompose"))
        for name in FILES[:-1]:
            open(os.path.join(self.work, name), "w").close()
        stub = os.path.join(self.root, "stub", "recompose")
        with open(stub, "w") as file:
            file.write(STUB)
        os.chmod(stub, 0o755)
        for name, text in SCENARIOS.items():
            with open(os.path.join(self.root, name + ".scenario"), "w") as file:
                file.write(text)
        self.calls = os.path.join(self.root, "calls.log")
        self.result = os.path.join(self.root, "result")
        self.done = os.path.join(self.root, "done")
        self.completed = os.path.join(self.root, "completed")

    def env(self, scenario="stacks", docker=True):
        """Only the program and the fake client on PATH: a system docker client must not answer,
        and without the fake one there is no docker at all."""
        path = self.bin + (os.pathsep + FAKE_DIR if docker else "")
        # XDG_RUNTIME_DIR too: without it fish keeps its runtime files in /tmp/fish.$USER.
        env = {"PATH": path, "HOME": self.root, "XDG_RUNTIME_DIR": self.root, "LANG": "C.UTF-8",
               "TERM": "dumb",
               "FAKE_DOCKER_SCENARIO": os.path.join(self.root, scenario + ".scenario"),
               "FAKE_DOCKER_LOG": self.calls,
               "RESULT": self.result, "DONE": self.done, "COMPLETED": self.completed}
        # A sanitizer build's program still reports where the test command looks.
        env.update((key, os.environ[key]) for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS")
                   if key in os.environ)
        return env

    def client_calls(self):
        """The commands that the fake client ran since the last call, each as its first word."""
        if not os.path.exists(self.calls):
            return []
        with open(self.calls, "rb") as log:
            lines = log.read().split(b"\n")
        os.remove(self.calls)
        # Each call is its argument count, then one "LENGTH:BYTES" line per argument; the
        # arguments here hold no line feed.
        calls, i = [], 0
        while i < len(lines) - 1:
            count = int(lines[i])
            calls.append(lines[i + 1].split(b":", 1)[1].decode() if count else "")
            i += 1 + count
        return calls

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class NoAnswer(AssertionError):
    """The shell did not run the line: a completion that left it unfinished (an open quote, a
    word that no command takes), or a shell that is stuck."""


# How long a shell may take to start and read its setup, and to answer one line: a line takes
# milliseconds, so a completion that went wrong fails within seconds rather than at CTest's limit.
START_WAIT = 30
STEP_WAIT = 5


class Terminal:
    """An interactive shell on a pseudo-terminal."""

    def __init__(self, argv, env, cwd):
        self.output = bytearray()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.chdir(cwd)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)

    def pump(self, seconds):
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if ready:
            try:
                self.output += os.read(self.fd, 65536)
            except OSError:
                pass

    def type(self, keys):
        os.write(self.fd, keys.encode())

    def wait_for(self, path, seconds):
        deadline = time.monotonic() + seconds
        while not os.path.exists(path):
            if time.monotonic() > deadline:
                raise NoAnswer("no answer from the shell; its terminal showed:\n"
                               + self.output[-3000:].decode(errors="replace"))
            self.pump(0.02)

    def close(self):
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        os.close(self.fd)


class ShellCase(unittest.TestCase):
    """What every shell's test shares: a sandbox, and interactive sessions in it."""

    def setUp(self):
        self.box = Sandbox()
        self.addCleanup(self.box.remove)

    def start(self, argv, setup, scenario="stacks", docker=True):
        terminal = Terminal(argv, self.box.env(scenario, docker), self.box.work)
        self.addCleanup(terminal.close)
        self.run_line(terminal, setup + "\r", seconds=START_WAIT)
        return terminal

    # Whether the shell writes $COMPLETED when a completion ends, for one that may drop keys typed
    # ahead while it completes.
    SIGNALS_COMPLETION = False

    def run_line(self, terminal, keys, then="", seconds=STEP_WAIT):
        """Types `keys` and then `then` (which ends by running a command that writes $RESULT and
        then $DONE) and returns the words that the command received."""
        for path in self.box.result, self.box.done, self.box.completed:
            if os.path.exists(path):
                os.remove(path)
        terminal.type(keys)
        if then and self.SIGNALS_COMPLETION:
            terminal.wait_for(self.box.completed, seconds)
        terminal.type(then)
        terminal.wait_for(self.box.done, seconds)
        if not os.path.exists(self.box.result):
            return None
        with open(self.box.result, "rb") as file:
            return [word.decode() for word in file.read().split(b"\0")[:-1]]

    def check_insertions(self, terminal, differences=()):
        """Each case: the text typed before TAB, and the words that the completed line gives;
        `differences` replaces the words where the shell has a way of its own."""
        for typed, words in self.INSERTIONS:
            words = dict(differences).get(typed, words)
            answered = False
            with self.subTest(typed=typed):
                got = self.run_line(terminal, typed + "\t", "\r")
                answered = True
                self.assertEqual(got, words)
            # A shell left waiting for the rest of a line answers no later one either.
            if not answered:
                break

    # Lines that a unique match completes, and what the command then receives: odd names in
    # every quoting a user may have begun, the forms with "=", a name with blanks, file names.
    INSERTIONS = [
        ("show -s it", ["-s", "it's"]),
        ("show -s '*g", ["-s", "*glob?"]),
        ('show -s "\\"d', ["-s", '"dq"$x\\y']),
        ("show -s \\\"d", ["-s", '"dq"$x\\y']),
        ("show -s -d", ["-s", "-dash"]),
        ("show -s se", ["-s", "semi;colon&"]),
        ("show -s \\~", ["-s", "~tilde"]),
        ("show -s ü", ["-s", "ünï"]),
        ("show -s=it", ["-s=it's"]),
        ("show --s=a", ["--s=a:b=c"]),
        ("show -o my", ["-o", "my file.yml"]),
        ("show -o 'my f", ["-o", "my file.yml"]),
        ("show -o su", ["-o", "sub/"]),
        ("show --he", ["--help"]),
        ("../stub/recompose -s my", ["-s", "my stack"]),
        ("../stub/recompose -s 'tw", ["-s", "two  blanks"]),
    ]


def split_words(line, breaks="\"'@><=;|&(:"):
    """COMP_WORDS and COMP_CWORD as bash sets them for a line with the cursor at its end: shell
    words as typed, cut again at the word-break characters, a run of which is a word itself."""
    words, word, quote, i = [], "", None, 0
    while i < len(line):
        c = line[i]
        if quote:
            word += c
            if c == quote:
                quote = None
            elif c == "\\" and quote == '"' and i + 1 < len(line):
                word += line[i + 1]
                i += 1
        elif c in " \t\n":
            if word:
                words.append(word)
            word = ""
        elif c == "\\":
            word += line[i:i + 2]
            i += 1
        elif c in "'\"":
            quote = c
            word += c
        elif c in breaks:
            if word and word[-1] not in breaks:
                words.append(word)
                word = ""
            word += c
        else:
            if word and word[-1] in breaks and not word.endswith("\\" + word[-1]):
                words.append(word)
                word = ""
            word += c
        i += 1
    words.append(word)
    return words, len(words) - 1


BASH_DRIVER = r"""
source "$1/recompose.bash" || exit 99
COMP_LINE=$2
COMP_POINT=$3
COMP_CWORD=$4
COMP_WORDS=("${@:5}")
COMPREPLY=(unchanged)
_recompose
for candidate in "${COMPREPLY[@]}"; do printf '%s\0' "$candidate"; done
"""

QUOTED = ["shop", "it\\'s", "\\*glob\\?", "-dash", "a:b=c", '\\"dq\\"\\$x\\\\y', "semi\\;colon\\&",
          "\\~tilde", "ünï"]


class BashTest(ShellCase):
    def complete(self, line, point=None, scenario="stacks", docker=True):
        """COMPREPLY for the cursor at byte `point` of `line` (default: its end); bash's
        standard error must stay empty."""
        data = line.encode()
        point = len(data) if point is None else point
        words, cword = split_words(data[:point].decode())
        process = subprocess.run(
            [BASH, "--norc", "--noprofile", "-c", BASH_DRIVER, "bash", COMPLETIONS, line,
             str(point), str(cword), *words],
            env=self.box.env(scenario, docker), cwd=self.box.work, capture_output=True, timeout=60)
        self.assertEqual(process.stderr, b"")
        self.assertEqual(process.returncode, 0)
        return sorted(word.decode() for word in process.stdout.split(b"\0")[:-1])

    def test_candidates(self):
        cases = [
            ("recompose ", OPTIONS),
            ("recompose -", OPTIONS),
            ("recompose --", LONG_OPTIONS),
            ("recompose -he", ["-help"]),
            ("recompose -f", ["-full"]),
            ("recompose --v", ["--version"]),
            # -full takes no value: the next word is an option again.
            ("recompose -full -", OPTIONS),
            ("recompose -full -s ", QUOTED),
            ("recompose --full=false -s s", ["semi\\;colon\\&", "shop"]),
            ("recompose -s x -full -o o", ["other.yml"]),
            ("recompose -s x -", OPTIONS),
            # The value of -o, though it looks like an option.
            ("recompose -o -s ", OPTIONS),
            ("recompose -s ", QUOTED),
            ("recompose --s ", QUOTED),
            ("recompose -s s", ["semi\\;colon\\&", "shop"]),
            ("recompose -s -", ["-dash"]),
            ("recompose -s ~", ["\\~tilde"]),
            # After an open quote, quoted for inside it; readline adds the closing quote.
            ("recompose -s 'it", ["it'\\''s"]),
            ('recompose -s "\\"d', ['\\"dq\\"\\$x\\\\y']),
            ("recompose -s '\"dq\"$", ['"dq"$x\\y']),
            # readline replaces only what follows the last "=" or ":".
            ("recompose -s=", QUOTED),
            ("recompose --s=it", ["it\\'s"]),
            ("recompose -s a:", ["b=c"]),
            ("recompose -s=a:b=", ["c"]),
            ("../stub/recompose -s ", ["my\\ stack", "two\\ \\ blanks"]),
            ("../stub/recompose -s 'two ", ["two  blanks"]),
            # Parsing stops at a word that is no option, at "--" and at an unknown option.
            ("recompose web -s ", []),
            ("recompose -- -s ", []),
            ("recompose -x -s ", []),
            ("recompose ---s ", []),
            ("recompose web", []),
            # Files: readline quotes them and marks the folder.
            ("recompose -o ", FILES),
            ("recompose -o o", ["other.yml"]),
            ("recompose --o=", FILES),
            ("recompose -o=m", ["my file.yml"]),
            ("recompose -s shop -o s", ["sub"]),
            # With -full and no stack, the words after the options name containers outside any
            # stack; never after -s.
            ("recompose -full l", CONTAINERS),
            ("recompose --full=true -o x.yml loo", ["loose-web"]),
            ("recompose -full ", OPTIONS + CONTAINERS),
            ("recompose -full lone ", CONTAINERS),
            ("recompose -full lone -", []),
            ("recompose -full -- ", CONTAINERS),
            ("recompose -full -s= l", CONTAINERS),
            ("recompose -full -s shop l", []),
            ("recompose -s=shop -full ", OPTIONS),
            ("recompose -full=false l", []),
            ("recompose l", []),
            # With -all, -o names a folder, and no container goes after the options.
            ("recompose -full -all -o ", ["sub"]),
            ("recompose -all --full -o=", ["sub"]),
            ("recompose -all=false -o ", FILES),
            ("recompose -full -all -o sub ", OPTIONS),
            ("recompose -full -all -o sub l", []),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(self.complete(line), sorted(expected))
        self.assertEqual(self.complete("recompose -full l", scenario="containers"), CONTAINERS)
        self.assertEqual(self.complete("recompose -s ", scenario="containers"), [])

    def test_one_listing_per_completion(self):
        # The names come from a listing in recreate mode, which inspects no container: the
        # question whether the engine manages a swarm, then the listing.
        self.assertEqual(self.complete("recompose -s "), sorted(QUOTED))
        self.assertEqual(self.box.client_calls(), ["info", "ps"])

    def test_cursor_inside_the_line(self):
        # COMP_POINT counts bytes, and a character before the cursor may take several.
        line = "recompose -s ün -o out.yml"
        self.assertEqual(self.complete(line, len("recompose -s ün".encode())), ["ünï"])
        self.assertEqual(self.complete(line, len("recompose -s ün -o o".encode())), ["other.yml"])

    def test_no_stacks(self):
        for scenario, docker in ("none", True), ("failing", True), ("stacks", False):
            for line in "recompose -s ", "recompose -s=s":
                with self.subTest(scenario=scenario, docker=docker, line=line):
                    self.assertEqual(self.complete(line, scenario=scenario, docker=docker), [])

    def test_interactive(self):
        terminal = self.start(
            [BASH, "--norc", "--noprofile", "-i"],
            "PS1='$ '; source '%s/recompose.bash'; complete -F _recompose show;"
            " show() { printf '%%s\\0' \"$@\" >\"$RESULT\"; : >\"$DONE\"; }; show" % COMPLETIONS)
        self.check_insertions(terminal)


ZSH_SETUP = (
    "PS1='$ '; fpath=('%s' $fpath); autoload -Uz compinit; compinit -u -D;"
    " show() { printf '%%s\\0' \"$@\" >$RESULT; : >$DONE }; compdef _recompose show;"
    " mark() { : >$DONE };"
    " complete-and-tell() { zle complete-word; : >$COMPLETED }; zle -N complete-and-tell;"
    " bindkey '^I' complete-and-tell; show")
# Records the matches of every compadd call, as they would be added. It changes how some matches
# are inserted, so only the sessions that look at matches have it.
ZSH_CAPTURE = (
    " compadd() { local -a found; builtin compadd -O found \"$@\" 2>/dev/null;"
    " (( $#found )) && printf '%s\\0' \"${found[@]}\" >>$RESULT; builtin compadd \"$@\" };")


class ZshTest(ShellCase):
    SIGNALS_COMPLETION = True

    def zsh(self, scenario="stacks", docker=True, capture=True):
        setup = (ZSH_CAPTURE if capture else "") + ZSH_SETUP % COMPLETIONS
        return self.start([ZSH, "-f", "-i"], setup, scenario, docker)

    def test_loads(self):
        # compinit registers the function from its first line, without a word on stderr.
        process = subprocess.run(
            [ZSH, "-f", "-c", "fpath=('%s' $fpath); autoload -Uz compinit; compinit -u -D;"
             " print -r -- $_comps[recompose]" % COMPLETIONS],
            env=self.box.env(), capture_output=True, timeout=60)
        self.assertEqual((process.stdout, process.stderr, process.returncode),
                         (b"_recompose\n", b"", 0))

    def matches(self, terminal, typed):
        """The matches added after TAB; the line is then discarded."""
        return sorted(self.run_line(terminal, typed + "\t", "\x15mark\r") or [])

    def test_stack_names(self):
        terminal = self.zsh()
        for typed, expected in [("recompose -s ", NAMES), ("recompose --s=", NAMES),
                                ("recompose -s s", ["semi;colon&", "shop"]),
                                ("recompose -full -s ", NAMES),
                                ("../stub/recompose -s ", BLANK_NAMES),
                                # Parsing stops at a word that is no option and at "--".
                                ("recompose web -s ", []), ("recompose -- -s ", []),
                                # The containers outside any stack name after -full, not -s.
                                ("recompose -full l", CONTAINERS),
                                ("recompose -full -o x.yml lone ", CONTAINERS),
                                ("recompose -full -s shop l", []),
                                ("recompose l", []),
                                # With -all no container follows the options.
                                ("recompose -full -all -o sub l", [])]:
            with self.subTest(typed=typed):
                self.assertEqual(self.matches(terminal, typed), sorted(expected))
        # With -all, -o names a folder (which _files may add under more than one tag).
        self.assertEqual(set(self.matches(terminal, "recompose -full -all -o ")), {"sub"})

    def test_one_listing_per_completion(self):
        terminal = self.zsh()
        self.box.client_calls()
        self.assertEqual(self.matches(terminal, "recompose -s "), sorted(NAMES))
        self.assertEqual(self.box.client_calls(), ["info", "ps"])

    def test_options(self):
        terminal = self.zsh()
        # _arguments adds some names more than once, with and without the "=" of a value.
        self.assertEqual(sorted(set(self.matches(terminal, "recompose --"))), LONG_OPTIONS)

    def test_no_stacks(self):
        for scenario, docker in ("none", True), ("failing", True), ("stacks", False):
            with self.subTest(scenario=scenario, docker=docker):
                terminal = self.zsh(scenario, docker)
                start = len(terminal.output)
                self.assertEqual(self.matches(terminal, "recompose -s "), [])
                seen = terminal.output[start:].decode(errors="replace")
                for noise in "docker", "rror", "not found":
                    self.assertNotIn(noise, seen)

    def test_interactive(self):
        # zsh takes back the slash after a folder when the line ends there.
        self.check_insertions(self.zsh(capture=False), {"show -o su": ["-o", "sub"]})


FISH_SETUP = ("source '%s/recompose.fish'; complete -c show -w recompose;"
              " function show; printf '%%s\\0' $argv >$RESULT; true >$DONE; end")


class FishTest(ShellCase):
    def complete(self, line, scenario="stacks", docker=True):
        """The candidates of `complete -C`, without their descriptions; fish's standard error
        must stay empty."""
        process = subprocess.run(
            [FISH, "--no-config", "-c", FISH_SETUP % COMPLETIONS + "; complete -C $argv[1]", line],
            env=self.box.env(scenario, docker), cwd=self.box.work, capture_output=True, timeout=60)
        self.assertEqual(process.stderr, b"")
        self.assertEqual(process.returncode, 0)
        return sorted(entry.split("\t")[0] for entry in process.stdout.decode().splitlines())

    def test_candidates(self):
        cases = [
            ("recompose --", LONG_OPTIONS),
            ("recompose -v", ["-version"]),
            ("recompose -full -s ", NAMES),
            ("recompose -s ", NAMES),
            ("recompose --s ", NAMES),
            ("recompose -s s", ["semi;colon&", "shop"]),
            ("recompose -s=", ["-s=" + name for name in NAMES]),
            ("recompose --s=sh", ["--s=shop"]),
            ("../stub/recompose -s ", BLANK_NAMES),
            ("recompose -o ", ["my file.yml", "other.yml", "sub/"]),
            ("recompose -o=ot", ["-o=other.yml"]),
            # The containers outside any stack name after -full, not -s.
            ("recompose -full l", CONTAINERS),
            ("recompose -full -o x.yml lone ", CONTAINERS),
            ("recompose -full -- ", CONTAINERS),
            ("recompose -full -s shop l", []),
            ("recompose -full=false l", []),
            ("recompose l", []),
            # With -all, -o names a folder, and no container goes after the options.
            ("recompose -full -all -o ", ["sub/"]),
            ("recompose -all=false -o ", ["my file.yml", "other.yml", "sub/"]),
            ("recompose -full -all -o sub l", []),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(self.complete(line), sorted(expected))

    def test_one_listing_per_completion(self):
        self.assertEqual(self.complete("recompose -s "), sorted(NAMES))
        self.assertEqual(self.box.client_calls(), ["info", "ps"])

    def test_no_stacks(self):
        for scenario, docker in ("none", True), ("failing", True), ("stacks", False):
            with self.subTest(scenario=scenario, docker=docker):
                self.assertEqual(self.complete("recompose -s ", scenario, docker), [])

    def test_loaded_from_a_vendor_folder(self):
        # With its configuration, fish finds the file by the command's name under
        # XDG_DATA_DIRS, as it finds the packaged one in /usr/share.
        folder = os.path.join(self.box.root, "share", "fish", "vendor_completions.d")
        os.makedirs(folder)
        shutil.copy(os.path.join(COMPLETIONS, "recompose.fish"), folder)
        env = dict(self.box.env(), XDG_DATA_DIRS=os.path.join(self.box.root, "share"))
        process = subprocess.run([FISH, "-c", "complete -C 'recompose -s s'"], env=env,
                                 cwd=self.box.work, capture_output=True, timeout=60)
        self.assertEqual(process.stderr, b"")
        self.assertEqual(sorted(entry.split("\t")[0] for entry in
                                process.stdout.decode().splitlines()), ["semi;colon&", "shop"])

    def test_interactive(self):
        terminal = self.start([FISH, "--no-config", "-i"], FISH_SETUP % COMPLETIONS + "; show")
        self.check_insertions(terminal)


if __name__ == "__main__":
    PROGRAM, FAKE_DIR, COMPLETIONS = (os.path.abspath(arg) for arg in sys.argv[1:4])
    del sys.argv[1:4]
    unittest.main()
