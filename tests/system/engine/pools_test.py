#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Recreate mode on an engine with address pools of its own (the fixture starts it with
`--default-address-pool base=172.30.0.0/16,size=24`). Each sample project of tests/system/engine/recreate
comes up as in its round trip (recreate_test.py), its networks that name no subnet numbered from
that pool; its export through each docker client must pin no subnet of the pool, since the engine
hands out a block of it again, and docker-compose must accept it.

Usage: pools_test.py PROGRAM STATE_DIR [unittest options], after
`tests/lib/engine-fixture start STATE_DIR --default-address-pool base=172.30.0.0/16,size=24`;
CTest's fixture does both (ctest -L engine).
"""

import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree

import ipaddress  # noqa: E402
import json  # noqa: E402

import yaml  # noqa: E402

import engine_case  # noqa: E402
import recreate_test  # noqa: E402

POOL = ipaddress.ip_network("172.30.0.0/16")


def pinned_subnets(path):
    """The subnets of the pool that the file's networks ask for."""
    with open(path, encoding="utf-8") as file:
        document = yaml.safe_load(file)
    found = []
    for network in (document.get("networks") or {}).values():
        for config in ((network or {}).get("ipam") or {}).get("config") or []:
            subnet = ipaddress.ip_network(config.get("subnet", "0.0.0.0/32"))
            if subnet.version == POOL.version and subnet.subnet_of(POOL):
                found.append(str(subnet))
    return found


class NoPinnedSubnet:
    """Put before a sample project's round-trip class: its set-up, up to the export."""

    test_round_trip = None  # the round trip is recreate_test's, on an engine of stock pools

    def numbered_from_the_pool(self):
        label = "label=com.docker.compose.project=" + self.PROJECT
        ids = self.docker("network", "ls", "-q", "--filter", label).split()
        networks = json.loads(self.docker("network", "inspect", *ids)) if ids else []
        return [config["Subnet"] for network in networks
                for config in (network.get("IPAM") or {}).get("Config") or []
                if ipaddress.ip_network(config["Subnet"]).version == POOL.version
                and ipaddress.ip_network(config["Subnet"]).subnet_of(POOL)]

    def test_the_export_pins_no_subnet_of_the_engines_pool(self):
        self.bring_up_original()
        self.assertNotEqual(self.numbered_from_the_pool(), [],
                            "no network of the project was numbered from the engine's pool")
        for path in self.export():
            self.assertEqual(pinned_subnets(path), [], path)
            config = self.compose(path, "config", "-q", check=False)
            self.assertEqual((config.returncode, recreate_test.text(config.stderr)), (0, ""),
                             "docker-compose -f %s config -q" % path)


class WiredPoolsTest(NoPinnedSubnet, recreate_test.WiredTest):
    pass


class VaultPoolsTest(NoPinnedSubnet, recreate_test.VaultTest):
    pass


class ExtrasPoolsTest(NoPinnedSubnet, recreate_test.ExtrasTest):
    pass


if __name__ == "__main__":
    engine_case.main()
