#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The manual page as man shows it (groff): every option of --help is the heading of an entry of
OPTIONS, not words inside another's paragraph; every environment variable the program reads is
the heading of an entry of ENVIRONMENT, and each entry's text stands under its own name."""
import argparse
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from optional import skip  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("--binary", required=True)
parser.add_argument("--build-dir", required=True)
args = parser.parse_args()
source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
page = os.path.join(source, "man", "sw7240.1")
if not shutil.which("groff"):
    skip("groff is not installed (Debian package groff-base)")

failures = []

# Wide lines and no hyphenation, so that no word is cut.
text = subprocess.run(["groff", "-man", "-Tascii", "-P-cbou", "-rLL=150n", "-rHY=0", page],
                      capture_output=True, text=True, check=True).stdout


def sections(lines):
    found, name = {}, None
    for line in lines:
        if line and not line[0].isspace():
            name = line.strip()
            found[name] = []
        elif name:
            found[name].append(line)
    return found


def entries(lines):
    """(heading, paragraph) of each tagged entry: the tag at the section's indent, its text
    further in."""
    out = []
    for line in lines:
        if re.match(r"^ {7}\S", line):
            out.append([line.strip(), ""])
        elif out and line.startswith(" " * 8):
            out[-1][1] += " " + line.strip()
    return [(h, " ".join(p.split())) for h, p in out]


parts = sections(text.splitlines())
for needed in ("OPTIONS", "ENVIRONMENT"):
    if needed not in parts:
        failures.append("no %s section" % needed)

# Every option the program lists heads an entry.
help_text = subprocess.run([args.binary, "--help"], capture_output=True, text=True).stdout
options = sorted(set(re.findall(r"--[a-z][a-z-]*", help_text)))
headings = [h for h, _ in entries(parts.get("OPTIONS", []))]
for option in options:
    if not any(re.search(r"(^|\s)%s(\s|$)" % re.escape(option), h) for h in headings):
        failures.append("OPTIONS: %s has no entry of its own" % option)

# Every variable the program reads heads an entry, and what is said of it stands there.
read = set()
for folder, _, files in os.walk(os.path.join(source, "src")):
    for name in files:
        with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
            read.update(re.findall(r'"(SW7240_[A-Z0-9_]+)', f.read()))
variables = sorted((read - {"SW7240_COM"}) | {"SW7240_COM1", "SW7240_COM2", "SW7240_COM3",
                                               "TERM", "COLORTERM", "XDG_STATE_HOME"})
environment = entries(parts.get("ENVIRONMENT", []))
for variable in variables:
    if not any(re.search(r"(^|[\s,])%s(,|\s|$)" % variable, h) for h, _ in environment):
        failures.append("ENVIRONMENT: %s has no entry of its own" % variable)

# What only one entry says.
OWN_WORDS = {
    "SW7240_PRINTER": ["lp -d", "CUPS job", "Device timeout"],
    "SW7240_COLORS": ["contrast"],
    "SW7240_DRIVES": ["drive letters"],
    "XDG_STATE_HOME": ["$XDG_STATE_HOME/sw7240"],
}
for variable, words in OWN_WORDS.items():
    for word in words:
        holders = [h for h, p in environment if word in p]
        if not any(variable in h for h in holders) or len(holders) != 1:
            failures.append("ENVIRONMENT: %r stands under %s, not under %s alone"
                            % (word, holders or "no entry", variable))

for f in failures:
    print("FAIL:", f)
print("%d options, %d variables; %d failed" % (len(options), len(variables), len(failures)))
sys.exit(1 if failures else 0)
