#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Bytes the program sends to an 80 x 25 terminal for each menu key.

Starts the real binary on a pseudo-terminal, waits for the first screen, then types the keys
of a menu round trip and counts what comes back after each one until the output goes quiet.
Only the cells a key changes should go out, so opening a pull-down costs about its own area
and closing it about the area it covered.

    python3 bench/menu_bytes.py --build-dir build
"""
import argparse
import atexit
import fcntl
import os
import pty
import select
import shutil
import struct
import sys
import tempfile
import termios
import time

QUIET_SECONDS = 0.4


def read_until_quiet(fd, limit=10.0, quiet=QUIET_SECONDS):
    data = b""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], quiet)
        if not ready:
            break
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
    return data


def start_program(name):
    """Parses --build-dir and --term, starts the program on an 80 x 25 pseudo-terminal and
    waits for its first table. Returns (pid, fd, bytes of the first screen), or None."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--term", default="xterm-256color")
    args = parser.parse_args()
    binary = os.path.join(args.build_dir, "sw7240")
    if not os.access(binary, os.X_OK):
        print(f"{name}: no program at {binary}", file=sys.stderr)
        return None

    if "SW7240_STATE" not in os.environ:
        # A recovery copy of the edits the script makes goes to a folder of its own.
        state = tempfile.mkdtemp(prefix="sw7240-bench-state-")
        atexit.register(shutil.rmtree, state, True)
        os.environ["SW7240_STATE"] = state
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = args.term
        os.environ.setdefault("LANG", "C.UTF-8")
        os.execv(binary, [binary])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    # The first table, once nothing more comes for a while.
    first = read_until_quiet(fd, limit=15.0, quiet=1.0)
    return pid, fd, first


def finish(pid, fd, rows):
    """Ends the program with Ctrl+C and prints the bytes counted for each step."""
    os.write(fd, b"\x03")
    read_until_quiet(fd, 2.0)
    _, status = os.waitpid(pid, 0)
    for label, count in rows:
        print(f"{count:7d} bytes  {label}")
    print(f"exit status {os.waitstatus_to_exitcode(status)}")
    return 0


def main():
    started = start_program("menu_bytes")
    if started is None:
        return 1
    pid, fd, first = started
    rows = [("first screen", len(first))]
    steps = [
        ("Esc: open the menu bar", b"\x1b"),
        ("F: open the File pull-down", b"f"),
        ("Down: move its highlight", b"\x1b[B"),
        ("Esc: close the pull-down", b"\x1b"),
        ("C: open the Clone pull-down", b"c"),
        ("R: open the RS-232C Port box", b"r"),
        ("Esc: close the box", b"\x1b"),
        ("Esc: close the pull-down", b"\x1b"),
        ("Esc: close the menu bar", b"\x1b"),
    ]
    for label, keys in steps:
        os.write(fd, keys)
        rows.append((label, len(read_until_quiet(fd))))
    return finish(pid, fd, rows)


if __name__ == "__main__":
    sys.exit(main())
