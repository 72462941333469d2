# SPDX-License-Identifier: Apache-2.0
"""The compose file that recompose must write for a stack, built independently of the program.

Texts are Python strings (code points): everything here comes from `docker inspect` JSON, so it
is well-formed Unicode and the !!binary form never arises. Only the document shape recompose
writes is handled: services keyed by container name, each with environment, image and networks.
"""

import math
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "lib"))
from yaml_rules import RESERVED, is_timestamp, natural_key  # noqa: E402

WIDTH = 80
LONGEST_SIMPLE_KEY = 128

# --- Implicit types of a text standing plain ------------------------------------------------

DOT_FLOAT = re.compile(r"\.[0-9](?:_?[0-9])*(?:[eE][-+]?[0-9](?:_?[0-9])*)?")
INT = re.compile(r"[-+]?(?:0|0[0-7]+|[1-9][0-9]*|0[xX][0-9a-fA-F]+|0[oO][0-7]+|0[bB][01]+)")
FLOAT = re.compile(r"[-+]?(?:\.[0-9]+|[0-9]+(?:\.[0-9]*)?)(?:[eE][-+]?[0-9]+)?")
BASE60 = re.compile(r"[-+]?[0-9][0-9_]*(?::[0-5]?[0-9])+(?:\.[0-9_]*)?")
def _int_in_range(text):
    sign = text[0] in "+-"
    digits = text.lstrip("+-")
    if digits[:2] in ("0x", "0X", "0o", "0O", "0b", "0B"):
        value = int(digits[2:], {"x": 16, "o": 8, "b": 2}[digits[1].lower()])
    elif len(digits) > 1 and digits[0] == "0":
        value = int(digits, 8)
    else:
        value = int(digits)
    if text[0] == "-":
        value = -value
    if sign:
        return -(2**63) <= value <= 2**63 - 1
    return value <= 2**64 - 1


def _finite(text):
    return not math.isinf(float(text))


def implicit_type(text):
    if text in RESERVED:
        return RESERVED[text]
    if text.startswith("."):
        if DOT_FLOAT.fullmatch(text) and _finite(text.replace("_", "")):
            return "float"
        return "str"
    if text[0] in "0123456789":
        if is_timestamp(text):
            return "timestamp"
    if text[0] in "0123456789+-":
        if BASE60.fullmatch(text):
            return "float" if "." in text else "int"
        bare = text.replace("_", "")
        if INT.fullmatch(bare) and _int_in_range(bare):
            return "int"
        if FLOAT.fullmatch(bare) and _finite(bare):
            return "float"
    return "str"


# --- Content rules -----------------------------------------------------------------------

LINE_BREAKS = "\n\r\x85\u2028\u2029"
INDICATORS = "#,[]{}&*!|>'\"%@`"


def _printable(c):
    o = ord(c)
    return (
        c == "\n"
        or 0x20 <= o <= 0x7E
        or 0xA0 <= o <= 0xD7FF
        or (0xE000 <= o <= 0xFFFD and o != 0xFEFF)
    )


def _space_next_to_break(text):
    return any(
        (a == " " and b in LINE_BREAKS) or (a in LINE_BREAKS and b == " ")
        for a, b in zip(text, text[1:])
    )


def _plain_allowed(text):
    if text[0] == " " or text[-1] == " ":
        return False
    if any(c in LINE_BREAKS or not _printable(c) for c in text):
        return False
    if text.startswith(("---", "...")) or text[0] in INDICATORS:
        return False
    if text[0] in "-?:" and (len(text) == 1 or text[1] in " \t"):
        return False
    for i, c in enumerate(text):
        if c == ":" and (i == len(text) - 1 or text[i + 1] in " \t"):
            return False
        if c == "#" and i > 0 and text[i - 1] in " \t":
            return False
    return True


def _single_allowed(text):
    if any(not _printable(c) for c in text):
        return False
    return not _space_next_to_break(text)


def _block_allowed(text):
    if text.endswith(" ") or any(not _printable(c) for c in text):
        return False
    return not any(a == " " and b in LINE_BREAKS for a, b in zip(text, text[1:]))


def form_of(text, simple_key):
    if text == "":
        return "double"
    plain_safe = implicit_type(text) == "str"
    if "\n" in text:
        return "literal" if _block_allowed(text) and not simple_key else "double"
    if not plain_safe:
        return "double"
    if _plain_allowed(text):
        return "plain"
    return "single" if _single_allowed(text) else "double"


# --- Writing each form -------------------------------------------------------------------

ESCAPES = {
    "\0": "\\0", "\a": "\\a", "\b": "\\b", "\t": "\\t", "\n": "\\n", "\v": "\\v",
    "\f": "\\f", "\r": "\\r", "\x1b": "\\e", '"': '\\"', "\\": "\\\\",
    "\x85": "\\N", "\u2028": "\\L", "\u2029": "\\P",
}


def _escape(c):
    if c in ESCAPES:
        return ESCAPES[c]
    if _printable(c) and c not in LINE_BREAKS:
        return c
    o = ord(c)
    if o <= 0xFF:
        return "\\x%02X" % o
    if o <= 0xFFFF:
        return "\\u%04X" % o
    return "\\U%08X" % o


def _folded(text, column, indent, fold, quote, escape, break_double_spaces):
    """Writes text between quote characters, replacing a space by a line break where the
    preferred width allows it."""
    out = [quote]
    column += len(quote)
    last = len(text) - 1
    for i, c in enumerate(text):
        if (
            fold
            and c == " "
            and column > WIDTH
            and 0 < i < last
            and text[i - 1] != " "
            and (text[i + 1] != " " or break_double_spaces)
        ):
            out.append("\n" + " " * indent)
            column = indent
            if text[i + 1] == " ":
                out.append("\\")
                column += 1
            continue
        piece = escape(c)
        out.append(piece)
        column += len(piece)
    out.append(quote)
    return "".join(out)


def _literal(text, indent):
    header = "|"
    if text[0] in " \n":
        header += "2"
    if not text.endswith("\n"):
        header += "-"
    elif text == "\n" or text.endswith("\n\n"):
        header += "+"
    assert "\u2028" not in text and "\u2029" not in text
    lines = text.split("\n")
    if text.endswith("\n"):
        lines.pop()  # the text's last line feed ends the last line
    body = "\n".join(" " * indent + line if line else "" for line in lines)
    return header + "\n" + body + ("\n" if text.endswith("\n") else "")


def scalar(text, column, indent, simple_key=False):
    """The text as it stands from `column` on; continuation lines are indented by `indent`.
    The result ends with a line feed only when the text ended its line itself."""
    form = form_of(text, simple_key)
    fold = not simple_key
    if form == "plain":
        return _folded(text, column, indent, fold, "", lambda c: c, False)
    if form == "single":
        assert "\u2028" not in text and "\u2029" not in text
        return _folded(text, column, indent, fold, "'", lambda c: "''" if c == "'" else c, False)
    if form == "double":
        return _folded(text, column, indent, fold, '"', _escape, True)
    return _literal(text, indent)


# --- The document ------------------------------------------------------------------------


def _entry(key, value, n):
    """One mapping entry at indentation n whose value is a text or a list of texts."""
    assert not any(c in LINE_BREAKS for c in key)
    assert len(key.encode()) <= LONGEST_SIMPLE_KEY
    head = " " * n + scalar(key, n, n + 2, simple_key=True) + ":"
    if isinstance(value, str):
        text = scalar(value, len(head) + 1, n + 2)
        return head + " " + text + ("" if text.endswith("\n") else "\n")
    out = head + "\n"
    for item in value:
        text = scalar(item, n + 2, n + 2)
        out += " " * n + "- " + text + ("" if text.endswith("\n") else "\n")
    return out


def service_key_line(name):
    assert not any(c in LINE_BREAKS for c in name)
    assert len(name.encode()) <= LONGEST_SIMPLE_KEY
    return "  " + scalar(name, 2, 4, simple_key=True) + ":\n"


def compose_file(services):
    """services: {name: {"image": str, "environment": [str], "networks": [str]}}, the two lists
    present only when not empty."""
    if not services:
        return "services: {}\n"
    out = "services:\n"
    for name in sorted(services, key=natural_key):
        out += service_key_line(name)
        service = services[name]
        for key in sorted(service, key=natural_key):
            out += _entry(key, service[key], 4)
    return out
