# SPDX-License-Identifier: Apache-2.0
"""A swarm stack's state as its manager holds it, with what a redeploy legitimately changes
resolved or dropped: service and object IDs, versions, timestamps, network IDs (named instead),
and the runtime state beside the definition. Two states compare equal exactly when the stack was
deployed the same."""

import json
import subprocess


def _docker(env, *args):
    return subprocess.run(["docker", *args], env=env, check=True, capture_output=True,
                          text=True).stdout


def _lines(text):
    return [line for line in text.splitlines() if line]


def _assigned(pool):
    """Whether the manager took a pool from its default address pool (10.0.0.0/8 in /24s) for a
    network that named none; the next deploy takes whichever is free."""
    subnet = pool.get("Subnet", "")
    parts = subnet[:-len(".0/24")].split(".") if subnet.endswith(".0/24") else []
    return (len(parts) == 3 and parts[:2] == ["10", "0"] and set(pool) <= {"Subnet", "Gateway"}
            and pool.get("Gateway") == subnet[:-len("0/24")] + "1")


def _network(network):
    """A network's settings: what a stack file can say of it."""
    ipam = dict(network["IPAM"])
    ipam["Config"] = [pool for pool in ipam.get("Config") or [] if not _assigned(pool)]
    return {
        "Name": network["Name"],
        "Driver": network["Driver"],
        "Scope": network["Scope"],
        "EnableIPv6": network["EnableIPv6"],
        "IPAM": ipam,
        "Internal": network["Internal"],
        "Attachable": network["Attachable"],
        "Options": {k: v for k, v in (network.get("Options") or {}).items()
                    if k != "com.docker.network.driver.overlay.vxlanid_list"},
        "Labels": network.get("Labels") or {},
    }


def stack_state(stack, env=None):
    """{"services": {name: definition}, "networks": {name: settings}} of `stack`, asked through the
    client that `env` (default: this process's) reaches."""
    ids = _lines(_docker(env, "service", "ls", "-q", "--filter",
                         "label=com.docker.stack.namespace=" + stack))
    services = json.loads(_docker(env, "service", "inspect", *ids)) if ids else []
    targets = sorted({n["Target"] for s in services
                      for n in s["Spec"]["TaskTemplate"].get("Networks") or []})
    networks = json.loads(_docker(env, "network", "inspect", *targets)) if targets else []
    names = {n["Id"]: n["Name"] for n in networks}
    state = {"services": {}, "networks": {n["Name"]: _network(n) for n in networks}}
    for service in services:
        definition = service["Spec"]
        task = definition["TaskTemplate"]
        for network in task.get("Networks") or []:
            network["Target"] = names[network["Target"]]
        container = task["ContainerSpec"]
        for key, id_key in (("Secrets", "SecretID"), ("Configs", "ConfigID")):
            for reference in container.get(key) or []:
                reference.pop(id_key, None)
        state["services"][definition["Name"]] = definition
    return state


def differences(before, after, path=""):
    """The paths at which two states differ, each with both values."""
    if isinstance(before, dict) and isinstance(after, dict):
        found = []
        for key in sorted(set(before) | set(after)):
            found += differences(before.get(key), after.get(key), f"{path}.{key}" if path else key)
        return found
    if before != after:
        return [f"{path}: {json.dumps(before)} != {json.dumps(after)}"]
    return []
