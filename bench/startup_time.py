#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up to the first table, whole process, over several runs.

Starts the real binary on an 80 x 25 pseudo-terminal (TERM=xterm-256color, UTF-8), answering
its device-attributes request as a terminal does, times from
the fork to the title on screen and to the first table (its frame title), then
ends it with Ctrl+C and reads the processor time the whole process used (user + system, from
wait4). Prints the minimum, median and maximum of each figure.

    python3 bench/startup_time.py --build-dir build --runs 10
    python3 bench/startup_time.py --binary /some/other/sw7240   # another build, side by side
"""
import argparse
import fcntl
import os
import pty
import select
import statistics
import struct
import sys
import tempfile
import termios
import time

TITLE = b"SW-7240(for MR-K830)"
TABLE = b"[MEMORY"  # the first table's frame title


def one_run(binary, folder):
    started = time.monotonic()
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.environ.update(TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        os.environ.pop("COLORTERM", None)
        os.execv(binary, [binary])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    data = b""
    title_at = table_at = None
    deadline = started + 30
    while table_at is None and time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.5)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
        # Answer the device-attributes request as a terminal does (the program asks the
        # emulators it knows for their background colour, and waits for this answer).
        if b"\x1b[c" in chunk:
            os.write(fd, b"\x1b[?62;22c")
        now = time.monotonic()
        if title_at is None and TITLE in data:
            title_at = now - started
        if TABLE in data:
            table_at = now - started
    os.write(fd, b"\x03")
    while True:
        try:
            ready, _, _ = select.select([fd], [], [], 2.0)
            if not ready or not os.read(fd, 65536):
                break
        except OSError:
            break
    _, status, usage = os.wait4(pid, 0)
    os.close(fd)
    if table_at is None:
        raise RuntimeError("the first table never came")
    return title_at, table_at, usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--binary", help="the program (default: BUILD_DIR/sw7240)")
    parser.add_argument("--runs", type=int, default=10)
    args = parser.parse_args()
    binary = os.path.abspath(args.binary or os.path.join(args.build_dir, "sw7240"))
    if not os.access(binary, os.X_OK):
        print("startup_time: no program at " + binary, file=sys.stderr)
        return 1
    rows = {"to the title (ms)": [], "to the first table (ms)": [], "processor time (ms)": []}
    with tempfile.TemporaryDirectory() as folder:
        for _ in range(args.runs):
            title, table, cpu = one_run(binary, folder)
            rows["to the title (ms)"].append(title * 1000)
            rows["to the first table (ms)"].append(table * 1000)
            rows["processor time (ms)"].append(cpu * 1000)
    print("%s, %d runs            min    median       max" % (binary, args.runs))
    for name, values in rows.items():
        print("  %-24s %9.1f %9.1f %9.1f" % (name, min(values), statistics.median(values),
                                            max(values)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
