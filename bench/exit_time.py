#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What keeping a recovery copy adds to the end of the program.

Starts the real binary on an 80 x 25 pseudo-terminal on a clone data file, edits one cell, then
chooses File > Quit and times from the last key to the end of the process: with the state folder
in a temporary folder (the copy is written, flushed and named) and with SW7240_STATE empty
(nothing is kept), runs taken in turn so that both see the same machine.

    python3 bench/exit_time.py --build-dir build [--runs 10]
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from terminal_measures import Session  # noqa: E402

BOAT = os.path.join(here, "..", "tests", "radio", "data", "known_image.qlx")
RIGHT, ESC = b"\x1b[C", b"\x1b"


def one_exit(binary, folder, state):
    """Seconds from the last key of File > Quit to the end of the process."""
    os.environ["SW7240_STATE"] = state
    session = Session(binary, ["BOAT"], folder)
    session.read_until_quiet(wanted=b"BOAT.QLX")  # start-up measures the clock for a second
    for key in (RIGHT, b" ", ESC, b"f"):
        os.write(session.fd, key)
        session.read_until_quiet(limit=5.0)
    started = time.monotonic()
    os.write(session.fd, b"q")
    os.waitpid(session.pid, 0)
    elapsed = time.monotonic() - started
    os.close(session.fd)
    return elapsed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--runs", type=int, default=10)
    args = parser.parse_args()
    binary = os.path.abspath(os.path.join(args.build_dir, "sw7240"))
    if not os.access(binary, os.X_OK):
        print("exit_time: no program at", binary, file=sys.stderr)
        return 1
    work = tempfile.mkdtemp(prefix="sw7240-exit-")
    try:
        shutil.copy(BOAT, os.path.join(work, "BOAT.QLX"))
        state = os.path.join(work, "state")
        kept, off = [], []
        for _ in range(args.runs):
            kept.append(one_exit(binary, work, state))
            off.append(one_exit(binary, work, ""))
        copies = len(os.listdir(state)) if os.path.isdir(state) else 0
        for name, times in (("recovery copy kept", kept), ("SW7240_STATE empty", off)):
            print("%-20s median %6.2f ms  min %6.2f ms  max %6.2f ms" % (
                name, 1000 * statistics.median(times), 1000 * min(times), 1000 * max(times)))
        print("added by the copy: %.2f ms (median); %d copies written" % (
            1000 * (statistics.median(kept) - statistics.median(off)), copies))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
