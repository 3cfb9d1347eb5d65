#!/usr/bin/env python3
"""What keeping a recovery copy adds to the end of the program.

Starts the real binary on an 80 x 25 pseudo-terminal on a clone data file, edits one cell, then
chooses File > Quit and times from the last key to the end of the process: with the state folder
in a temporary folder (the copy is written, flushed and named) and with SW7240_STATE empty
(nothing is kept), runs taken in turn so that both see the same machine.

    python3 bench/exit_time.py --build-dir build [--runs 10]
"""
import argparse
import os
import pty
import select
import shutil
import statistics
import struct
import sys
import tempfile
import termios
import fcntl
import time

here = os.path.dirname(os.path.abspath(__file__))
BOAT = os.path.join(here, "..", "tests", "radio", "data", "known_image.qlx")


def drain(fd, quiet, limit=15.0):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], quiet)
        if not ready:
            return
        try:
            if not os.read(fd, 65536):
                return
        except OSError:
            return


def one_exit(binary, folder, state):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.environ.update({"TERM": "xterm-256color", "LANG": "C.UTF-8", "SW7240_STATE": state})
        os.execv(binary, [binary, "BOAT"])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    drain(fd, quiet=2.5)  # start-up measures the clock for about a second
    for key in (b"\x1b[C", b" ", b"\x1b", b"f"):
        os.write(fd, key)
        drain(fd, quiet=0.3)
    started = time.monotonic()
    os.write(fd, b"q")
    while True:
        done, _ = os.waitpid(pid, os.WNOHANG)
        if done:
            break
        ready, _, _ = select.select([fd], [], [], 0.001)
        if ready:
            try:
                os.read(fd, 65536)
            except OSError:
                pass
    elapsed = time.monotonic() - started
    os.close(fd)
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
