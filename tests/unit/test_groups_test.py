#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""lib/test_groups.py, which decides which CTest tests a unittest module becomes."""

import os
import sys
import types
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import test_groups  # noqa: E402

# A base with tests of its own and two groups on it, one further on; a class without tests; a
# group of its own; a TestCase brought in from elsewhere.
SAMPLE = """
import unittest
from unittest import TestCase as Imported

class RoundTrip(unittest.TestCase):
    def test_round_trip(self):
        pass

class Wired(RoundTrip):
    pass

class Middle(RoundTrip):
    pass

class Vault(Middle):
    pass

class Helpers(unittest.TestCase):
    def helper(self):
        pass

class Alone(unittest.TestCase):
    def test_alone(self):
        pass
"""


class GroupsTest(unittest.TestCase):
    def test_the_classes_that_hold_tests_and_that_no_other_derives_from(self):
        module = types.ModuleType("sample")
        exec(SAMPLE, module.__dict__)
        self.assertEqual(test_groups.groups(module), ["Wired", "Vault", "Alone"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
