# SPDX-License-Identifier: Apache-2.0
"""The two judges of a compose file that the tests write: docker-compose 1.29.2's `config -q`,
and the compose specification's current JSON schema as dclint (tests/lib/judge/, installed by
scripts/install-deps) checks it, its style rules all off."""

import json
import os
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DCLINT = os.path.join(ROOT, "tests", "lib", "judge", "node_modules", ".bin", "dclint")
# Every rule of dclint 3.1.0, each off: only the schema judges.
RULES = ["no-build-and-image", "no-duplicate-container-names", "no-duplicate-exported-ports",
         "no-quotes-in-volumes", "no-unbound-port-interfaces", "no-version-field",
         "require-project-name-field", "require-quotes-in-ports", "service-container-name-regex",
         "service-dependencies-alphabetical-order", "service-image-require-explicit-tag",
         "service-keys-order", "service-ports-alphabetical-order", "services-alphabetical-order",
         "top-level-properties-order"]


def missing():
    """What is missing for the schema's judge, or None."""
    if not os.path.exists(DCLINT):
        return "dclint is not installed: run scripts/install-deps --preset linux"
    return None


def schema_faults(paths):
    """dclint's verdict on the files at `paths`, one run for all: a list of "PATH: MESSAGE"."""
    if not paths:
        return []
    with tempfile.TemporaryDirectory() as folder:
        config = os.path.join(folder, "dclint.json")
        with open(config, "w") as file:
            json.dump({"rules": {rule: 0 for rule in RULES}}, file)
        process = subprocess.run([DCLINT, "--config", config, "--formatter", "json",
                                  "--color", "false", *paths],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    try:
        reports = json.loads(process.stdout)
    except ValueError:
        return ["dclint: exit status %d: %s" % (process.returncode,
                                                (process.stdout + process.stderr).decode())]
    faults = ["%s: %s" % (report["filePath"], message["message"])
              for report in reports for message in report["messages"]]
    if process.returncode != 0 and not faults:
        faults.append("dclint: exit status %d: %s" % (process.returncode, process.stderr.decode()))
    return faults


def compose_faults(paths, compose="docker-compose"):
    """docker-compose's `config -q` on each file: a list of "PATH: OUTPUT"."""
    faults = []
    for path in paths:
        process = subprocess.run([compose, "-f", path, "config", "-q"], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, timeout=120,
                                 cwd=os.path.dirname(os.path.abspath(path)))
        if process.returncode != 0:
            faults.append("%s: %s" % (path, process.stdout.decode()))
    return faults
