# SPDX-License-Identifier: Apache-2.0
"""The YAML rules that the writer binds itself to, written again from their definitions for the
tests, independently of the C++ code: the reserved words, the calendar of timestamps, and the
natural key order with its 64-bit wrapping. The engine test's expected files (tests/system/engine/
composeyaml.py) and the round-trip test (tests/unit/yaml_roundtrip_test.py) both read them here.
"""

import functools
import re
import unicodedata

# The words that a YAML 1.1 reader types when they stand plain, and the type of each.
RESERVED = {
    **dict.fromkeys("y Y yes Yes YES true True TRUE on On ON".split(), "bool"),
    **dict.fromkeys("n N no No NO false False FALSE off Off OFF".split(), "bool"),
    **dict.fromkeys(["", "~", "null", "Null", "NULL"], "null"),
    **dict.fromkeys(
        ".nan .NaN .NAN .inf .Inf .INF +.inf +.Inf +.INF -.inf -.Inf -.INF".split(), "float"
    ),
    "<<": "merge",
}

# --- Timestamps: three shapes, real calendar days, hours to 23, minutes and seconds to 59 ---

_DATE = r"([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})"
_TIME = r"([0-9]{1,2}):([0-9]{1,2}):([0-9]{1,2})(?:[.,][0-9]+)?"
_ZONE = r"(?:Z|[-+][0-9]{2}:[0-9]{2})"
_TIMESTAMP_SHAPES = [
    re.compile(_DATE + "[Tt]" + _TIME + _ZONE),
    re.compile(_DATE + " +" + _TIME),
    re.compile(_DATE),
]


def days_in_month(year, month):
    if month == 2:
        leap = year % 4 == 0 and (year % 100 != 0 or year % 400 == 0)
        return 29 if leap else 28
    return 30 if month in (4, 6, 9, 11) else 31


def is_timestamp(text):
    for shape in _TIMESTAMP_SHAPES:
        m = shape.fullmatch(text)
        if not m:
            continue
        year, month, day = (int(g) for g in m.groups()[:3])
        if not (1 <= month <= 12 and 1 <= day <= days_in_month(year, month)):
            return False
        if len(m.groups()) > 3:
            hour, minute, second = (int(g) for g in m.groups()[3:6])
            if hour > 23 or minute > 59 or second > 59:
                return False
        return True
    return False


# --- Natural key order ----------------------------------------------------------------------


def code_points(data):
    """Code points of bytes, each byte outside a well-formed sequence read as U+FFFD."""
    out = []
    i = 0
    while i < len(data):
        lead = data[i]
        n = 1 if lead < 0x80 else 2 if 0xC2 <= lead <= 0xDF else 3 if 0xE0 <= lead <= 0xEF \
            else 4 if 0xF0 <= lead <= 0xF4 else 0
        if n:
            try:
                out.append(ord(data[i:i + n].decode("utf-8")))
                i += n
                continue
            except UnicodeDecodeError:
                pass
        out.append(0xFFFD)
        i += 1
    return out


def is_letter(c):
    return unicodedata.category(chr(c)).startswith("L")


def is_digit(c):
    return 0x30 <= c <= 0x39 or (c > 0xFF and unicodedata.category(chr(c)) == "Nd")


def wrap64(value):
    """An integer as a signed 64-bit integer wraps it."""
    value &= (1 << 64) - 1
    return value - (1 << 64) if value >= 1 << 63 else value


def natural_compare(x, y):
    """-1, 0 or 1 as code point sequence x comes before, with or after y: code points one by one,
    letters after every other character, runs of decimal digits by their value."""
    for i in range(min(len(x), len(y))):
        if x[i] == y[i]:
            continue
        if is_letter(x[i]) and is_letter(y[i]):
            return -1 if x[i] < y[i] else 1
        if is_letter(x[i]) != is_letter(y[i]):
            return 1 if is_letter(x[i]) else -1
        j = i
        while j > 0 and is_digit(x[j - 1]):
            j -= 1
        start = 1 if 0x30 in (x[i], y[i]) and any(c != 0x30 for c in x[j:i]) else 0

        def run(cps):
            value, length = start, 0
            for c in cps[i:]:
                if not is_digit(c):
                    break
                value, length = wrap64(value * 10 + c - 0x30), length + 1
            return value, length

        (va, la), (vb, lb) = run(x), run(y)
        if va != vb:
            return -1 if va < vb else 1
        if la != lb:
            return -1 if la < lb else 1
        return -1 if x[i] < y[i] else 1
    return (len(x) > len(y)) - (len(x) < len(y))


def natural_less_bytes(a, b):
    """The order of two byte strings, malformed UTF-8 read as U+FFFD."""
    return natural_compare(code_points(a), code_points(b)) < 0


# A sort key for Python strings.
natural_key = functools.cmp_to_key(
    lambda a, b: natural_compare([ord(c) for c in a], [ord(c) for c in b]))
