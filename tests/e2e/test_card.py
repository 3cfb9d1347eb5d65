#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The radio's card as a browser prints it: Debian's Chromium, headless, prints the card to PDF
on A4 and on Letter; each is one page, and its text (pdftotext) holds every memory channel as
the memory screen shows it and both identities."""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from optional import need_commands, skip  # noqa: E402
from tmux_screen import Checks, program_arguments  # noqa: E402
demo = os.path.normpath(os.path.join(here, "..", "..", "tools", "demo_radio.qlx"))

parser = argparse.ArgumentParser()
parser.add_argument("--keep", help="a folder to keep the card, the PDFs and their text in")
args, program = program_arguments(parser)

chromium = shutil.which("chromium") or shutil.which("chromium-browser")
if chromium is None:
    skip("chromium is missing (Debian package chromium)")
need_commands({"pdfinfo": "poppler-utils", "pdftotext": "poppler-utils"})

checks = Checks()
check = checks.check
work = args.keep or tempfile.mkdtemp(prefix="sw7240-card-")
os.makedirs(work, exist_ok=True)


def sw(*words):
    return subprocess.run([program, *words], capture_output=True, text=True, timeout=60,
                          cwd=work)


def identity(digits):
    """The six bytes of a DSC or ATIS ID: five pairs of digits and the check byte."""
    data = [int(digits[i:i + 2]) for i in range(0, 10, 2)]
    return bytes(data + [(255 - sum(data)) % 256])


# The demo radio with an ATIS ID too, so that the card shows two identities.
with open(demo, newline="") as f:
    lines = f.read().split("\r\n")
image = bytearray(464)
for line in lines[1:]:
    if line:
        address = int(line[:4], 16)
        image[address:address + 16] = bytes.fromhex(line[6:])
image[0x010:0x016] = identity("0987654321")
with open(os.path.join(work, "BOAT.QLX"), "w", newline="") as f:
    f.write(lines[0] + "\r\n")
    for address in range(0, 464, 16):
        f.write("%04X10%s\r\n" % (address, image[address:address + 16].hex().upper()))

made = sw("--card", "BOAT.QLX", "--html", "card.html")
check(made.returncode == 0 and made.stdout == "", "--card: %d %r" % (made.returncode, made.stderr))
with open(os.path.join(work, "card.html"), encoding="utf-8") as f:
    card = f.read()

# What the card must hold, from the program's own tables: each memory channel's name and
# channel, and the identities of the COMMON screen.
shown = json.loads(sw("--show", "BOAT.QLX", "--json").stdout)
screens = {screen["screen"]: screen for screen in shown["screens"]}
channels = []
for half in (0, 5):
    for row in screens["memory"]["rows"]:
        if row[half]["text"]:
            channels.append((row[half]["text"], row[half + 1]["text"]))
check(len(channels) == 28, "28 memory channels: %r" % channels)
identities = [row[c + 1]["text"] for row in screens["common"]["rows"] for c in (0, 2)
              if row[c]["text"] in ("DSC ID", "ATIS ID")]
check(identities == ["2111234567", "0987654321"], "identities: %r" % identities)

# The paper is the printer's: the same file printed on each, as a print dialog would choose it.
for paper, size in (("A4", (595, 842)), ("Letter", (612, 792))):
    html = os.path.join(work, "card-%s.html" % paper)
    pdf = os.path.join(work, "card-%s.pdf" % paper)
    with open(html, "w", encoding="utf-8") as f:
        f.write(card.replace("</head>", "<style>@page { size: %s portrait; }</style></head>" % paper))
    profile = tempfile.mkdtemp(prefix="chromium-", dir=work)
    command = [chromium, "--headless", "--disable-gpu", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--user-data-dir=" + profile, "--no-pdf-header-footer", "--print-to-pdf=" + pdf]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # Chromium refuses to run as root with its sandbox
    rendered = subprocess.run(command + ["file://" + html], capture_output=True, text=True,
                              timeout=120, env=dict(os.environ, HOME=profile))
    check(os.path.exists(pdf), "%s: no PDF: %s" % (paper, rendered.stderr[-500:]))
    if not os.path.exists(pdf):
        continue
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    check(re.search(r"^Pages:\s+1$", info, re.M), "%s: one page: %s" % (paper, info))
    page = re.search(r"^Page size:\s+([\d.]+) x ([\d.]+)", info, re.M)
    check(page and abs(float(page.group(1)) - size[0]) < 2 and abs(float(page.group(2)) - size[1]) < 2,
          "%s: page size %s" % (paper, page and page.group(0)))
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True,
                          text=True).stdout
    if args.keep:
        with open(os.path.join(work, "card-%s.txt" % paper), "w") as f:
            f.write(text)
    for name, channel in channels:
        # The memory channels are the card's left column: each line starts with one.
        pattern = r"^\s*%s\s+%s(\s|$)" % (re.escape(name), r"\s+".join(map(re.escape, channel.split())))
        check(re.search(pattern, text, re.M), "%s: memory channel %s %r" % (paper, name, channel))
    for digits in identities:
        check(digits in text, "%s: identity %s" % (paper, digits))

if not args.keep:
    shutil.rmtree(work, ignore_errors=True)
sys.exit(checks.report())
