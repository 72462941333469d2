#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Fails if two tests of a build share a name. CTest keeps both, but it ties a test to its
fixtures by name, so one of the two runs outside them: under Wine, before the prefix is ready or
while the fixture's stop ends the server under it. GoogleTest's names (SUITE.CASE) do not say
their program, so two test programs with a suite of the same name make such a pair.

Usage: unique_test_names.py CTEST BUILD-DIR
"""

import collections
import json
import subprocess
import sys


def main():
    ctest, build = sys.argv[1:]
    listing = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"],
                             check=True, capture_output=True).stdout
    names = collections.Counter(test["name"] for test in json.loads(listing)["tests"])
    twice = sorted(name for name, count in names.items() if count > 1)
    for name in twice:
        print(f"{name}: {names[name]} tests of this name", file=sys.stderr)
    return 1 if twice else 0


if __name__ == "__main__":
    sys.exit(main())
