#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Round trip of the YAML writer through an independent YAML 1.1 reader, PyYAML.

Generates random documents whose texts mix reserved words, numbers, timestamps, indicators,
blanks, line breaks, non-printable and astral characters, malformed UTF-8 and long texts that
fold, and sequences of any nodes, mappings among them, with integers, booleans and numbers; has the
driver write them (every second one with its plain texts unfolded, as recreate mode writes); loads every file back with PyYAML and checks that each key and text reads back
as the same string (bytes for !!binary), each integer and boolean as itself, each number that is a
plain decimal as that number and any other as its text, lists keep their order, and mapping keys
come in natural key order. A failure is shrunk to the smallest text that still fails.

Where the writer's binding type rules deliberately differ from YAML 1.1 (see KNOWN_DIFFERENCES),
PyYAML types a plain text that the writer rightly leaves plain; those texts are recognised by
their own rules here, and any other plain text that PyYAML types is a failure.

Usage: yaml_roundtrip_test.py DRIVER [--seed N] [--count N]
"""
import argparse
import os
import random
import re
import subprocess
import sys

import yaml

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from yaml_rules import RESERVED, is_timestamp, natural_less_bytes  # noqa: E402

# ---------------------------------------------------------------------------------------------
# Reading back

TYPED_TAGS = ("bool", "int", "float", "null", "timestamp", "value")


class Typed(str):
    """The text of an implicitly typed plain scalar, with its type and PyYAML's value of it."""

    kind = ""
    value = None


class Loader(yaml.SafeLoader):
    """SafeLoader that builds every implicitly typed plain scalar as a Typed text."""


def construct_as_text(loader, node):
    typed = Typed(loader.construct_scalar(node))
    typed.kind = node.tag.rsplit(":", 1)[-1]
    typed.value = str(typed)
    if typed.kind in ("bool", "int", "float"):
        try:
            typed.value = yaml.SafeLoader.yaml_constructors[node.tag](loader, node)
        except ValueError:  # e.g. 0b_, typed by its pattern alone
            pass
    return typed


for _tag in TYPED_TAGS:
    Loader.add_constructor("tag:yaml.org,2002:" + _tag, construct_as_text)


def hex_or_binary_beyond_64_bits(text):
    """0x/0b integers without digits or outside 64 bits: no int for the writer."""
    m = re.fullmatch(r"([-+]?)0([xXbB])([0-9a-fA-F_]*)", text)
    if not m:
        return False
    digits = m.group(3).replace("_", "")
    if not digits:
        return True
    value = int(digits, 16 if m.group(2) in "xX" else 2)
    return value > (2**63 - (m.group(1) != "-") if m.group(1) else 2**64 - 1)


def float_beyond_writer_rules(text):
    """A float for YAML 1.1 that the writer reads as a string: it overflows, or it begins with
    "." and has a "_" that does not stand between two digits."""
    try:
        if float(text.replace("_", "")) in (float("inf"), float("-inf")):
            return True
    except ValueError:
        pass
    return text.startswith(".") and not re.fullmatch(
        r"\.[0-9](?:_?[0-9])*(?:[eE][-+]?[0-9](?:_?[0-9])*)?", text)


KNOWN_DIFFERENCES = {
    "timestamp": lambda text: not is_timestamp(text),  # e.g. 2024-02-30, 2024-08-29T10:20:30
    "int": hex_or_binary_beyond_64_bits,  # e.g. 0x10000000000000000, 0b_
    "float": float_beyond_writer_rules,  # e.g. 1.0e+400, .5_
    "value": lambda text: text == "=",  # YAML 1.1's value key, unknown to the writer's rules
}


# ---------------------------------------------------------------------------------------------
# Random documents

# The reserved words, and near misses that must stand plain.
WORDS_TO_TYPE = list(RESERVED) + ["=", "tRUE", "nULL", "NaN", "nan", "inf", "yEs", "oN"]
INDICATORS = list("#,[]{}&*!|>'\"%@`-?:.")
ODD = ["\t", "\r", "\r\n", "\x00", "\x07", "\x1b", "\x7f", "\x85", "\x9f", "\ufeff", "\ufffe",
       "\uffff", "\u2028", "\u2029", "\U0001F600", "\U0010FFFF", "\u00a0", "\\", "\"", "'"]
WORDS = ["a", "x", "web", "nginx:1.25", "A=1", "PORT=8080", "-Xmx1024m", "caf\u00e9", "\u00df",
         "\u01c5", "\u02b0", "\u4e2d", "\u00aa", "\u0661", "\u0663", "\u00b2", "\u20ac", "it's",
         "a:b", "x#y", "0", "1", "09", "_"]


def plain_decimal(rng):
    """A number's text that the writer leaves plain, or one of its near misses."""
    whole = rng.choice(["0", "1", "2", "10", "512", "9223372036854775808", "00", "007"])
    fraction = rng.choice(["", "", ".5", ".25", ".0", ".", ".1_0"])
    exponent = rng.choice(["", "", "", "e+3", "E-2", "e3", "e+400"]) if fraction else ""
    return rng.choice(["", "", "-", "+"]) + whole + fraction + exponent


def number_text(rng):
    r = rng.random()
    return plain_decimal(rng) if r < 0.5 else number(rng) if r < 0.85 else piece(rng)


def scalar(rng):
    kind = rng.choice("IBN")
    if kind == "I":
        return ("I", rng.choice([0, 1, -1, 2, 64, -(2**63), 2**63 - 1,
                                 rng.randint(-(2**63), 2**63 - 1)]))
    if kind == "B":
        return ("B", rng.random() < 0.5)
    return ("N", number_text(rng).encode() if rng.random() < 0.9 else text(rng))


def number(rng):
    sign = rng.choice(["", "", "-", "+"])
    digits = "".join(rng.choice("0123456789") for _ in range(rng.randint(1, 25)))
    choices = [
        sign + digits,
        sign + "0" + rng.choice("xXoObB") + "".join(rng.choice("0123456789abcdefABCDEF_")
                                                   for _ in range(rng.randint(0, 20))),
        sign + digits + "." + digits[::-1][:rng.randint(0, 5)],
        sign + "." + digits,
        "." + "".join(rng.choice("0123456789_") for _ in range(rng.randint(1, 6))),
        sign + digits[:3] + rng.choice("eE") + rng.choice(["", "+", "-"]) +
        str(rng.choice([1, 30, 307, 308, 309, 400, 99999])),
        sign + digits[:2] + "".join(":" + str(rng.randint(0, 70)) for _ in range(rng.randint(1, 3))),
        "_".join([digits[:2], digits[2:4], digits[4:]]),
        sign + "0x" + "F" * rng.randint(15, 17),
        sign + "0b" + "1" * rng.randint(62, 66),
        rng.choice(["9223372036854775807", "9223372036854775808", "18446744073709551615",
                    "18446744073709551616", "-9223372036854775808", "-9223372036854775809",
                    "1.7976931348623157e308", "1.7976931348623159e308", "1.0e+400", "1e-400"]),
    ]
    return rng.choice(choices)


def timestamp(rng):
    date = "%04d-%s-%s" % (rng.choice([0, 1900, 2000, 2023, 2024, 9999]),
                           rng.choice(["1", "01", "2", "02", "4", "12", "13", "0", "001"]),
                           rng.choice(["1", "01", "28", "29", "30", "31", "32", "0"]))
    time = "%d:%s:%s" % (rng.choice([0, 9, 23, 24]), rng.choice(["00", "5", "59", "60"]),
                         rng.choice(["00", "7", "59", "60"]))
    fraction = rng.choice(["", "", ".5", ",123456789", ".", ","])
    zone = rng.choice(["", "Z", "+05:00", "-0500", "+5", " Z", "+99:99"])
    sep = rng.choice(["T", "t", " ", "   ", "\t", "x"])
    return rng.choice([date, date + sep + time + fraction + zone, date + sep + time + fraction])


def long_text(rng):
    words = [rng.choice(WORDS + ["lorem", "ipsum", "dolor", "\u00e9\u00e9\u00e9\u00e9"])
             for _ in range(rng.randint(10, 60))]
    seps = [rng.choice([" ", " ", " ", "  ", "   "]) for _ in words]
    text = "".join(w + s for w, s in zip(words, seps)).rstrip(" ")
    if rng.random() < 0.3:
        pos = rng.randrange(len(text) + 1)
        text = text[:pos] + rng.choice(ODD + ["\n", " \n", "'", ": ", " #"]) + text[pos:]
    return text


def piece(rng):
    kind = rng.randrange(10)
    if kind == 0:
        return rng.choice(WORDS_TO_TYPE)
    if kind == 1:
        return number(rng)
    if kind == 2:
        return timestamp(rng)
    if kind == 3:
        return rng.choice(INDICATORS) + rng.choice(["", " ", "\t"]) + rng.choice(WORDS)
    if kind == 4:
        return rng.choice(["", " ", "  "]) + rng.choice(WORDS) + rng.choice(["", " ", "  "])
    if kind == 5:
        return rng.choice(WORDS) + rng.choice(["\n", "\n\n", "\u2028", "\u2029", "\r", "\x85"]) + \
            rng.choice(WORDS + [" x", ""])
    if kind == 6:
        return rng.choice(WORDS) + rng.choice(ODD) + rng.choice(WORDS)
    if kind == 7:
        return rng.choice([": ", " #", ":", "#", "---", "...", "- ", "? ", "''", '"']) + \
            rng.choice(WORDS)
    if kind == 8:
        return long_text(rng)
    return rng.choice(WORDS)


def text(rng):
    """Random bytes of a text: mostly UTF-8, sometimes malformed."""
    if rng.random() < 0.06:
        raw = bytes(rng.randrange(256) for _ in range(rng.choice([1, 2, 5, 51, 52, 60, 200])))
        return raw
    value = "".join(piece(rng) for _ in range(rng.choice([1, 1, 1, 2, 3])))
    data = value.encode("utf-8")
    if rng.random() < 0.04:
        pos = rng.randrange(len(data) + 1)
        data = data[:pos] + rng.choice([b"\xff", b"\xc3", b"\xe2\x82", b"\xed\xa0\x80",
                                        b"\xc0\xaf", b"\xf4\x90\x80\x80"]) + data[pos:]
    return data


def key(rng):
    r = rng.random()
    if r < 0.05:
        return ("k" * rng.choice([127, 128, 129, 200])).encode()
    if r < 0.35:
        return rng.choice(["web", "app", "a", "x", "shop_web.", "0", ""]).encode() + \
            str(rng.choice([0, 1, 2, 9, 10, 11, 100, 1000, 19])).encode() + \
            rng.choice([b"", b"a", b"-1", b".k3", b"0"])
    return text(rng)


def node(rng, depth):
    r = rng.random()
    if depth >= 3:
        return ("T", text(rng)) if r < 0.8 else scalar(rng)
    if r < 0.4:
        return ("T", text(rng))
    if r < 0.6:
        return ("L", [text(rng) for _ in range(rng.randint(0, 4))])
    if r < 0.68:
        return scalar(rng)
    if r < 0.82:
        return ("S", [node(rng, depth + 1) for _ in range(rng.randint(0, 4))])
    return mapping(rng, depth + 1)


def mapping(rng, depth=0):
    entries = {}
    for _ in range(rng.randint(0 if depth else 1, 6)):
        entries[key(rng)] = node(rng, depth)
    return ("M", list(entries.items()))


# ---------------------------------------------------------------------------------------------
# Driver and checks

def encode(doc):
    kind, value = doc
    if kind == "T":
        return b"T%d:" % len(value) + value
    if kind == "L":
        return b"L%d:" % len(value) + b"".join(b"%d:" % len(t) + t for t in value)
    if kind == "S":
        return b"S%d:" % len(value) + b"".join(encode(item) for item in value)
    if kind == "I":
        return b"I%d:" % value
    if kind == "B":
        return b"B1" if value else b"B0"
    if kind == "N":
        return b"N%d:" % len(value) + value
    return b"M%d:" % len(value) + b"".join(b"%d:" % len(k) + k + encode(v) for k, v in value)


def write_all(driver, docs):
    out = subprocess.run([driver], input=b"".join(encode(d) for d in docs),
                         stdout=subprocess.PIPE, check=True).stdout
    files = []
    pos = 0
    while pos < len(out):
        newline = out.index(b"\n", pos)
        length = int(out[pos:newline])
        files.append(out[newline + 1:newline + 1 + length])
        pos = newline + 1 + length
    return files


def expected(data):
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data


def as_bytes(value):
    return value.encode("utf-8") if isinstance(value, str) else value


def plain_number(text):
    """The value that a number's text must read back as, or None where it must stay a text: a
    decimal, without leading zeros or underscores, whose exponent follows a fraction and has a
    sign, and which does not overflow."""
    if not re.fullmatch(rb"[-+]?(0|[1-9][0-9]*)(\.[0-9]+([eE][-+][0-9]+)?)?", text):
        return None
    if b"." not in text:
        return int(text)
    value = float(text)
    return value if value not in (float("inf"), float("-inf")) else None


def untyped(loaded, where):
    """A problem when a plain text read back as another type, unless a known difference."""
    if isinstance(loaded, Typed) and \
            not KNOWN_DIFFERENCES.get(loaded.kind, lambda _: False)(str(loaded)):
        return "%s: plain text %r reads back as %s" % (where, str(loaded), loaded.kind)
    return None


def compare(doc, loaded, where):
    kind, value = doc
    if kind in ("I", "B") or (kind == "N" and plain_number(value) is not None):
        want = plain_number(value) if kind == "N" else value
        want_kind = {"I": "int", "B": "bool"}.get(kind, "int" if isinstance(want, int) else "float")
        if not isinstance(loaded, Typed) or loaded.kind != want_kind or \
                type(loaded.value) is not type(want) or loaded.value != want:
            return "%s: wrote %s %r, read back %r" % (where, kind, value, loaded)
        return None
    if kind in ("T", "N"):
        problem = untyped(loaded, where)
        if problem:
            return problem
        if isinstance(loaded, Typed):
            loaded = str(loaded)
        if type(loaded) is not type(expected(value)) or loaded != expected(value):
            return "%s: wrote %r, read back %r" % (where, value, loaded)
        return None
    if kind == "L":
        if not isinstance(loaded, list) or len(loaded) != len(value):
            return "%s: list of %d read back as %r" % (where, len(value), loaded)
        for i, item in enumerate(value):
            problem = compare(("T", item), loaded[i], "%s[%d]" % (where, i))
            if problem:
                return problem
        return None
    if kind == "S":
        if not isinstance(loaded, list) or len(loaded) != len(value):
            return "%s: sequence of %d read back as %r" % (where, len(value), loaded)
        for i, item in enumerate(value):
            problem = compare(item, loaded[i], "%s[%d]" % (where, i))
            if problem:
                return problem
        return None
    if not isinstance(loaded, dict) or len(loaded) != len(value):
        return "%s: mapping of %d read back as %r" % (where, len(value), loaded)
    for k in loaded:
        problem = untyped(k, where)
        if problem:
            return problem
    keys = [as_bytes(str(k) if isinstance(k, Typed) else k) for k in loaded]
    for first, second in zip(keys, keys[1:]):
        if natural_less_bytes(second, first):
            return "%s: key %r written before %r" % (where, first, second)
    for k, v in value:
        if expected(k) not in loaded:
            return "%s: key %r missing; keys read back: %r" % (where, k, list(loaded))
        problem = compare(v, loaded[expected(k)], "%s[%r]" % (where, k))
        if problem:
            return problem
    return None


def check(doc, data):
    """None when the file reads back as the document, else what went wrong."""
    if data.startswith(b"---") or data.endswith(b"...\n") or b"\r" in data:
        return "document marker or carriage return in the file"
    if not data.endswith(b"\n") and not data.endswith((b"\xe2\x80\xa8", b"\xe2\x80\xa9")):
        return "file does not end with a line feed"
    if data.endswith(b"\n\n") and not re.search(rb"\|2?\+\n(?:.*\n)*?\n\Z", data):
        return "file ends with more than one line feed"
    for line in data.split(b"\n"):
        if line.endswith(b" "):
            return "blank at the end of line %r" % line
    try:
        loaded = yaml.load(data, Loader=Loader)
    except yaml.YAMLError as error:
        return "PyYAML cannot read it: %s" % str(error).replace("\n", " ")
    return compare(doc, loaded, "root")


def placements(t):
    """Single-text documents that put one text in each place the layout has."""
    return [("M", [(b"k", ("T", t))]),
            ("M", [(t, ("T", b"v"))]),
            ("M", [(b"services", ("M", [(b"s", ("M", [(b"environment", ("L", [t]))]))]))]),
            ("M", [(b"k" * 130, ("T", t))]),
            ("M", [(t, ("L", [b"x"])), (b"z", ("T", t))]),
            ("M", [(b"x", ("S", [("M", [(t, ("S", [("T", t)])), (b"z", ("T", t))]), ("N", t)]))])]


def failure(driver, doc):
    """The problem of `doc` written either way, folded first."""
    folded, unfolded = write_all(driver, [doc, doc])
    return check(doc, folded) or check(doc, unfolded)


def shrink(driver, doc):
    """The smallest text, in its smallest document, that still fails."""
    texts = []

    def collect(n):
        if n[0] == "T":
            texts.append(n[1])
        elif n[0] == "L":
            texts.extend(n[1])
        elif n[0] == "S":
            for item in n[1]:
                collect(item)
        elif n[0] == "M":
            for k, v in n[1]:
                texts.append(k)
                collect(v)

    collect(doc)
    for t in texts:
        for place in range(len(placements(t))):
            if failure(driver, placements(t)[place]):
                chunk = max(1, len(t) // 2)
                while chunk >= 1:
                    i = 0
                    while i < len(t):
                        smaller = t[:i] + t[i + chunk:]
                        if failure(driver, placements(smaller)[place]):
                            t = smaller
                        else:
                            i += chunk
                    chunk //= 2
                small = placements(t)[place]
                return small, failure(driver, small)
    return doc, failure(driver, doc)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("driver")
    parser.add_argument("--seed", type=int, default=20240829)
    parser.add_argument("--count", type=int, default=4000)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    docs = [mapping(rng) for _ in range(args.count)]
    files = write_all(args.driver, docs)
    for doc, data in zip(docs, files):
        problem = check(doc, data)
        if problem:
            small, small_problem = shrink(args.driver, doc)
            print("FAILED:", problem)
            print("smallest failing document:", small)
            print("its files:", write_all(args.driver, [small, small]))
            print("problem:", small_problem)
            return 1
    texts = sum(d.count(b"\n") for d in files)
    print("%d documents (%d lines) read back unchanged" % (len(docs), texts))
    return 0


if __name__ == "__main__":
    sys.exit(main())
