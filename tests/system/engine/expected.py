#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""What recompose must print and write for the containers of a `docker inspect` JSON array.

  expected.py listing INSPECT_JSON            the listing-mode output
  expected.py compose INSPECT_JSON STACK      the compose file of STACK
  expected.py readback FILE INSPECT_JSON STACK
      loads FILE with PyYAML and checks that every image, environment string and network name
      of STACK came through whole; prints what it checked
  expected.py selftest                        checks the writer above against known cases
"""

import json
import sys

import composeyaml

PROJECT = "com.docker.compose.project"
NAMESPACE = "com.docker.stack.namespace"


def records(inspect_path):
    """(stack key, name, image, env, networks) per container, in the order given."""
    with open(inspect_path, encoding="utf-8") as f:
        containers = json.load(f)
    for c in containers:
        labels = c["Config"].get("Labels") or {}
        key = labels.get(NAMESPACE) or labels.get(PROJECT) or ""
        name = c["Name"][1:] if c["Name"].startswith("/") else c["Name"]
        env = c["Config"].get("Env") or []
        networks = list((c["NetworkSettings"].get("Networks") or {}).keys())
        yield key, name, c["Config"]["Image"], env, networks


def services_of(inspect_path, stack):
    services = {}
    for key, name, image, env, networks in records(inspect_path):
        if key != stack:
            continue
        service = {"image": image}
        if env:
            service["environment"] = env
        if networks:
            service["networks"] = networks
        services[name] = service  # a later container of the same name replaces the earlier one
    return services


def listing(inspect_path):
    keys = sorted({r[0] for r in records(inspect_path) if r[0]}, key=lambda k: k.encode())
    if not keys:
        return "No Docker Compose projects or Docker Swarm stacks found.\n"
    return "Available stacks or Docker Compose projects to export:\n" + "".join(
        "- " + k + "\n" for k in keys
    )


def readback(path, inspect_path, stack):
    import yaml

    with open(path, "rb") as f:
        loaded = yaml.safe_load(f)
    want = services_of(inspect_path, stack)
    problems = []
    if not isinstance(loaded, dict) or list(loaded) != ["services"]:
        problems.append("the document is not a mapping with the single key services")
        loaded = {"services": {}}
    got = loaded["services"] or {}
    if set(got) != set(want):
        problems.append("services %r, expected %r" % (sorted(got), sorted(want)))
    env_count = net_count = 0
    for name, service in want.items():
        read = got.get(name)
        if not isinstance(read, dict) or set(read) != set(service):
            problems.append("service %r reads back as %r, expected %r" % (name, read, service))
            continue
        for key, value in service.items():
            if read[key] == value:
                continue
            if isinstance(value, list) and isinstance(read[key], list) and len(read[key]) == len(value):
                for i, (r, v) in enumerate(zip(read[key], value)):
                    if r != v:
                        problems.append("%s %s[%d] reads back as %r, expected %r" % (name, key, i, r, v))
            else:
                problems.append("%s %s reads back as %r, expected %r" % (name, key, read[key], value))
        env_count += len(service.get("environment", []))
        net_count += len(service.get("networks", []))
    if problems:
        print("%s: read back with PyYAML:\n  %s" % (path, "\n  ".join(problems)), file=sys.stderr)
        return 1
    print("%d services/%d env/%d networks" % (len(want), env_count, net_count))
    return 0


# Texts and how each is written as a list item whose "-" stands in column 4.
SCALARS = [
    ("true", '"true"'), ("yes", '"yes"'), ("Yes", '"Yes"'), ("y", '"y"'), ("on", '"on"'),
    ("off", '"off"'), ("tRUE", "tRUE"), ("null", '"null"'), ("~", '"~"'), ("", '""'),
    ("123", '"123"'), ("0x1F", '"0x1F"'), ("0b101", '"0b101"'), ("0o17", '"0o17"'),
    ("017", '"017"'), ("08", '"08"'), ("1_000", '"1_000"'), ("_1", "_1"), ("0x", "0x"),
    ("1e3", '"1e3"'), ("1.5", '"1.5"'), ("3.10", '"3.10"'), ("1.2.3", "1.2.3"),
    ("1e400", "1e400"), (".inf", '".inf"'), (".NaN", '".NaN"'), ("NaN", "NaN"),
    ("1:20", '"1:20"'), ("1:60", "1:60"), ("2024-08-29", '"2024-08-29"'),
    ("2024-02-30", "2024-02-30"), ("2024-2-29 10:20:30,5", '"2024-2-29 10:20:30,5"'),
    ("2024-08-29T10:20:30Z", '"2024-08-29T10:20:30Z"'),
    ("2024-08-29T10:20:30", "2024-08-29T10:20:30"), ("<<", '"<<"'), ("- x", "'- x'"),
    ("-x", "-x"), ("-", "'-'"), ("---", "'---'"), ("a: b", "'a: b'"), ("a:b", "a:b"),
    ("a:", "'a:'"), ("#x", "'#x'"), ("x #y", "'x #y'"), ("x#y", "x#y"), ("@x", "'@x'"),
    ("`x", "'`x'"), ("'x", "'''x'"), ("it's", "it's"), ('"x', "'\"x'"), ("x ", "'x '"),
    (" x", "' x'"), (" ", "' '"), ("a  b", "a  b"), ("a\tb", '"a\\tb"'), ("a\rb", '"a\\rb"'),
    ("a\0b", '"a\\0b"'), ("a\x85b", '"a\\Nb"'), ("café", "café"),
    ("\U0001F600", '"\\U0001F600"'), ("\ufeffab", '"\\uFEFFab"'), ("a \nb", '"a \\nb"'),
    ("a\nb ", '"a\\nb "'), ("a\r\nb", '"a\\r\\nb"'),
    ("MOTD=first line\nsecond line", "|-\n      MOTD=first line\n      second line"),
    (" indented\nnext\n\n", "|2+\n       indented\n      next\n\n"),
    ("\n", "|2+\n\n"),
    (
        "JAVA_OPTS=-Xms512m -Xmx1024m -XX:+UseG1GC -XX:MaxGCPauseMillis=200"
        " -Dfile.encoding=UTF-8 -Duser.timezone=UTC",
        "JAVA_OPTS=-Xms512m -Xmx1024m -XX:+UseG1GC -XX:MaxGCPauseMillis=200"
        " -Dfile.encoding=UTF-8\n      -Duser.timezone=UTC",
    ),
    (
        "GREETING=\tHello there, this value is long enough to pass the preferred width"
        "  of eighty columns",
        '"GREETING=\\tHello there, this value is long enough to pass the preferred width'
        '\n      \\ of eighty columns"',
    ),
]

KEY_ORDERS = [
    ["web1", "web2", "web9", "web10"],
    ["a1", "a01", "a001", "a2", "a10"],
    ["a2", "a19", "a100"],
    ["app", "app-1", "app.1", "app_1", "app1", "appa"],
    ["_x", "9x", "Beta", "Zeta", "alpha", "x"],
    ["x-", "x0", "x00", "x1"],
    ["e", "z", "é"],
    ["shop_db.1.q7", "shop_web.1.m2", "shop_web.2.x9", "shop_web.10.k3"],
]

SAMPLE_FILE = """services:
  shop-db-1:
    image: postgres:16
  shop-web-1:
    environment:
    - APP_ENV=production
    - PORT=8080
    image: nginx:1.25
    networks:
    - shop_default
"""


def selftest():
    failures = []
    for text, want in SCALARS:
        got = composeyaml.scalar(text, 6, 6)
        if got != want:
            failures.append("scalar %r: %r, expected %r" % (text, got, want))
    if composeyaml.scalar("true", 2, 4, simple_key=True) != '"true"':
        failures.append("the key true is not double-quoted")
    for order in KEY_ORDERS:
        for shuffled in (order[::-1], order[1:] + order[:1]):
            got = sorted(shuffled, key=composeyaml.natural_key)
            if got != order:
                failures.append("key order %r, expected %r" % (got, order))
    sample = {
        "shop-web-1": {
            "image": "nginx:1.25",
            "environment": ["APP_ENV=production", "PORT=8080"],
            "networks": ["shop_default"],
        },
        "shop-db-1": {"image": "postgres:16"},
    }
    if composeyaml.compose_file(sample) != SAMPLE_FILE:
        failures.append("sample file:\n" + composeyaml.compose_file(sample))
    for f in failures:
        print("expected.py selftest: " + f, file=sys.stderr)
    return 1 if failures else 0


def main(argv):
    if argv[1:2] == ["selftest"]:
        return selftest()
    if argv[1:2] == ["listing"] and len(argv) == 3:
        sys.stdout.buffer.write(listing(argv[2]).encode())
        return 0
    if argv[1:2] == ["compose"] and len(argv) == 4:
        sys.stdout.buffer.write(composeyaml.compose_file(services_of(argv[2], argv[3])).encode())
        return 0
    if argv[1:2] == ["readback"] and len(argv) == 5:
        return readback(argv[2], argv[3], argv[4])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
