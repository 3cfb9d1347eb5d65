#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Bytes the program sends to an 80 x 25 terminal for each key in a table.

Starts the real binary on a pseudo-terminal, waits for the Memory channel table, moves the
cursor, opens the INT channel table through the Menu menu and scrolls it. A cursor move
should send only the two fields whose highlight changes; a scroll by one row redraws the
window.

    python3 bench/table_bytes.py --build-dir build
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from menu_bytes import finish, read_until_quiet, start_program  # noqa: E402

DOWN, UP, RIGHT, LEFT = b"\x1b[B", b"\x1b[A", b"\x1b[C", b"\x1b[D"


def main():
    started = start_program("table_bytes")
    if started is None:
        return 1
    pid, fd, first = started
    rows = [("first screen (Memory channel)", len(first))]

    def step(label, keys):
        os.write(fd, keys)
        rows.append((label, len(read_until_quiet(fd))))

    step("Down: cursor move", DOWN)
    step("Right: cursor move to a one-character field", RIGHT)
    step("Left: cursor move back", LEFT)
    step("Up: cursor move back to the first row", UP)
    step("Up on the first row: nothing moves, nothing sent", UP)
    step("Esc, M, I: open the INT channel table", b"\x1b")
    step("  (Menu pull-down)", b"m")
    step("  (INT channel)", b"i")
    for _ in range(15):
        os.write(fd, DOWN)
        read_until_quiet(fd)
    step("Down from the 16th visible row: scroll by one row", DOWN)
    step("Down: scroll by one row again", DOWN)
    step("Space on CH INH: edit, the line reprinted", b" ")
    return finish(pid, fd, rows)


if __name__ == "__main__":
    sys.exit(main())
