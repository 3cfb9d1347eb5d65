#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""File > Save and Load through the dialog, File > Dos and back, Print > Current to a file:
the real program in tmux at 80x25 over drives in a temporary folder.

Save writes a clone data file; Load through the browser (into a subdirectory and back with
"..") reads it; Dos runs $SHELL, here a script that records its directory and the terminal
modes it was given and exits, and the program comes back to the table; Print appends the
table with plain frames and an empty line to the file that SW7240_PRINTER names."""
import argparse
import os
import stat
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from optional import need_commands  # noqa: E402
from tmux_screen import TmuxServer, read  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("--binary", required=True)
parser.add_argument("--build-dir", required=True)
args = parser.parse_args()
need_commands({"tmux": "tmux"})

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def press(pane, *keys):
    # One at a time: an Esc followed at once by a letter would read as Alt and that letter.
    for key in keys:
        pane.keys(key)
        time.sleep(0.1)


def status(rows):
    return rows[24] if len(rows) >= 25 else ""


def table(rows):
    return len(rows) >= 25 and "[MEMORY CHANNEL]" in rows[3]


with tempfile.TemporaryDirectory() as work, TmuxServer() as server:
    drive_a = os.path.join(work, "a")
    os.makedirs(os.path.join(drive_a, "Sub"))
    os.makedirs(os.path.join(work, "d"))
    printout = os.path.join(work, "printout.txt")
    shell = os.path.join(work, "shell.sh")
    with open(shell, "w") as f:
        f.write("#!/bin/sh\npwd > '%s/where'\nstty -g > '%s/modes'\ncd /\nexit 3\n" % (work, work))
    os.chmod(shell, stat.S_IRWXU)
    env = {"SW7240_DRIVES": "A=%s;D=%s" % (drive_a, os.path.join(work, "d")),
           "SW7240_PRINTER": printout, "SHELL": shell}
    pane = server.start(os.path.abspath(args.binary), cwd=os.path.join(drive_a, "Sub"), env=env)
    try:
        pane.wait_for(table, "the first table")

        # Save: a typed name replaces NONAME.QLX and gets ".qlx".
        press(pane, "Escape", "f", "s")
        pane.wait_for(lambda r: "FILE: NONAME.QLX" in r[2], "the Save dialog")
        press(pane, "b", "o", "a", "t", "Enter")
        pane.wait_for(lambda r: status(r).startswith("BOAT.QLX"), "the saved name")
        saved = os.path.join(drive_a, "Sub", "boat.qlx")
        check(os.path.getsize(saved) == 1170 if os.path.exists(saved) else False, "Save wrote boat.qlx")

        # Load: up to the root with "..", back into \Sub, choose the file, accept it.
        press(pane, "Escape", "f", "l")
        pane.wait_for(lambda r: "FILE: *.QLX" in r[2], "the Load dialog")
        press(pane, "Enter")
        rows = pane.wait_for(lambda r: "[A:\\Sub\\*.QLX]" in r[4], "the listing of \\Sub")
        check("boat    .qlx" in rows[5], "the file is listed first: " + rows[5])
        check(".." in rows[6], "then the parent: " + rows[6])
        press(pane, "Down", "Enter")
        rows = pane.wait_for(lambda r: "[A:\\*.QLX]" in r[4], "the listing of the root")
        check("\\Sub" in rows[5] and "[-A-]" in rows[6] and "[-D-]" in rows[8],
              "the root lists \\Sub and the drives: " + " / ".join(rows[5:9]))
        check(".." not in "".join(rows[5:15]), "no .. at the drive's root")
        press(pane, "Enter")
        pane.wait_for(lambda r: "[A:\\Sub\\*.QLX]" in r[4], "\\Sub again")
        press(pane, "Enter")
        pane.wait_for(lambda r: "FILE: A:\\Sub\\boat.qlx" in r[2], "the chosen path in the field")
        press(pane, "Enter")
        pane.wait_for(lambda r: status(r).startswith("A:\\SUB\\BOAT.QLX") and table(r), "the loaded file")

        # Dos: the shell runs in the current directory on a normal terminal, then the table.
        press(pane, "Escape", "f", "d")
        rows = pane.wait_for(lambda r: table(r) and os.path.exists(os.path.join(work, "modes")),
                             "the table after the shell")
        with open(os.path.join(work, "where")) as f:
            check(f.read().strip() == os.path.join(drive_a, "Sub"), "the shell ran in A:\\Sub")
        with open(os.path.join(work, "modes")) as f:
            check(f.read().strip() == pane.modes("before"), "the shell got the terminal as it was found")

        # Print: the whole table, plain frames, CR LF, one empty line; a second print appends.
        for n in (1, 2):
            press(pane, "Escape", "p", "c", "Escape", "Escape")
            pane.wait_for(lambda r: r[0].startswith(" [ ESC ]..Top Menu") and
                          read(printout).count(b"\r\n") == 22 * n,
                          "print %d" % n)
        lines = read(printout).split(b"\r\n")
        check(len(lines) == 2 * 22 + 1 and lines[-1] == b"", "two prints of 21 lines and an empty one")
        check(lines[0].startswith(b"+[MEMORY CHANNEL]-") and lines[20].startswith(b"+----+"),
              "frames printed plain: %r %r" % (lines[0][:20], lines[20][:10]))
        check(lines[21] == b"" and lines[22] == lines[0], "an empty line after each print")
        check(all(len(l) <= 80 and not l.endswith(b" ") and max(l, default=32) < 128 for l in lines),
              "lines of plain ASCII, at most 80 characters, no trailing blanks")

        press(pane, "Escape", "f", "q")
        check(pane.exit_status() == 0, "Quit ends the program")
        check(pane.modes("after") == pane.modes("before"), "the terminal is given back")
    except AssertionError as e:
        failures.append(str(e))

if failures:
    print("FAILED:\n  " + "\n  ".join(failures))
    sys.exit(1)
print("passed")
