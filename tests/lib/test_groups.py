#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""The test groups of a unittest module: each TestCase class that the module itself defines, that
holds at least one test and that no other class of the module derives from (such a class is a
base, like recreate_test.RoundTrip). CTest runs each group as a test of its own
(recompose_python_test in tests/CMakeLists.txt, which runs this at configure time), and a
module run without a group's name runs them all (engine_case.main), so that both run the same.

Usage: test_groups.py MODULE.py   prints the module's groups as a CMake list ("A;B")
"""

import importlib
import os
import sys
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree


def groups(module):
    """The names of the module's groups, in the order of their definitions."""
    classes = [value for value in vars(module).values()
               if isinstance(value, type) and issubclass(value, unittest.TestCase)
               and value.__module__ == module.__name__]
    bases = {base for cls in classes for base in cls.__mro__[1:]}
    loader = unittest.TestLoader()
    return [cls.__name__ for cls in classes
            if cls not in bases and loader.getTestCaseNames(cls)]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: %s MODULE.py" % sys.argv[0])
    path = os.path.abspath(sys.argv[1])
    # As when the module runs as a script: its own folder first on the search path.
    sys.path.insert(0, os.path.dirname(path))
    module = importlib.import_module(os.path.splitext(os.path.basename(path))[0])
    found = groups(module)
    if not found:
        sys.exit("%s: no TestCase class with a test" % sys.argv[1])
    print(";".join(found))


if __name__ == "__main__":
    main()
