#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Recreate mode's round trip (recreate_test.py) for the sample project tests/system/engine/recreate/
pinned, which only comes up with what the engine cannot choose again: a fixed address in the range
its network hands out, fixed addresses on a subnet outside the engine's pools and on a block of
the engine's own pool, and a container of no project whose network stack and volumes it shares.
It runs on an engine of its own: between its down and its up, a network of another test on a
shared engine could take that block of the pool.

Usage: pinned_test.py PROGRAM STATE_DIR [unittest options], after
`tests/lib/engine-fixture start STATE_DIR`; CTest's fixture does both (ctest -L engine).
"""

import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree

import engine_case  # noqa: E402
import recreate_test  # noqa: E402


class PinnedTest(recreate_test.RoundTrip):
    PROJECT = "pinned"
    OUTSIDER = "pinned-vpnbox"
    NOTES = recreate_test.START_ORDER_NOTE + (b"Note: service db has a fixed address on network pinned_back "
                                b"that the engine could give to a container started before it: "
                                b"app, cache wait for it (depends_on)\n")

    def run_outsider(self):
        self.docker("run", "-d", "--name", self.OUTSIDER, "pinned/app:1")

    def prepare(self):
        self.run_outsider()

    def after_down(self):
        # A container made again gets another ID: the file must name it.
        self.docker("rm", "-f", self.OUTSIDER)
        self.run_outsider()

    def remove_outside(self):
        self.docker("rm", "-f", self.OUTSIDER, check=False)

    def check_file(self, content):
        self.assertIn("    network_mode: container:%s\n" % self.OUTSIDER, content)
        self.assertIn("    volumes_from:\n    - container:%s:ro\n" % self.OUTSIDER, content)
        for subnet in ("10.97.0.0/24", "10.55.0.0/16", "172.28.0.0/16"):
            self.assertIn("subnet: %s\n" % subnet, content)
        self.assertIn("gateway: 10.55.0.254\n", content)


if __name__ == "__main__":
    engine_case.main()
