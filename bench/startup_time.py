#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up to the first table against a bare start of the same binary (--version), side by
side: the two alternate run by run, each a whole process on an 80 x 25 pseudo-terminal, timed
from the fork to the first table on the terminal (its frame title) or to the exit. Prints the
medians and their ratio for each kind of terminal:

    answering  TERM=xterm-256color; every question answered as xterm answers it, after
               --answer-ms (VTE takes about 10 ms)
    xterm      TERM=xterm (8 colours in terminfo), answered the same: the answer gives the
               colours, and the table is drawn again in them
    silent     TERM=xterm-256color; nothing is ever answered (a serial console, some
               emulators)

With --relay the terminal is the one the script runs in (an emulator, as tools/look.py runs
it): the program's pseudo-terminal is relayed to it both ways, so the emulator itself answers.

    python3 bench/startup_time.py --build-dir build
    python3 bench/startup_time.py --binary /some/other/sw7240 --runs 30
    python3 bench/startup_time.py --binary build/sw7240 --relay --out startup.txt
"""
import argparse
import fcntl
import os
import pty
import select
import signal
import statistics
import struct
import sys
import tempfile
import termios
import time
import tty

TABLE = b"[MEMORY"  # the first table's frame title

# What xterm answers to each question the program may ask.
ANSWERS = [
    (b"\x1b]4;15;?\x07", b"\x1b]4;15;rgb:ffff/ffff/ffff\x07"),
    (b"\x1b]4;255;?\x07", b"\x1b]4;255;rgb:eeee/eeee/eeee\x07"),
    (b"\x1b]11;?\x07", b"\x1b]11;rgb:ffff/ffff/ffff\x07"),
    (b"\x1b]12;?\x07", b"\x1b]12;rgb:0000/0000/0000\x07"),
    (b"\x1bP$q q\x1b\\", b"\x1bP1$r2 q\x1b\\"),
    (b"\x1b[c", b"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"),
]


def window_size(fd):
    try:
        return fcntl.ioctl(fd, termios.TIOCGWINSZ, b"\0" * 8)
    except OSError:
        return struct.pack("HHHH", 25, 80, 0, 0)


class Run:
    """One process on a pseudo-terminal of its own."""

    def __init__(self, argv, env, size):
        self.started = time.perf_counter()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, size)
            os.execve(argv[0], argv, env)
        self.output = b""

    def read(self, timeout):
        """What came within timeout; None at the end of the output."""
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return b""
        try:
            chunk = os.read(self.fd, 65536)
        except OSError:
            return None
        if not chunk:
            return None
        self.output += chunk
        return chunk

    def finish(self, relay_fd=None):
        """Reads the rest of the output, relayed to relay_fd, until its end or 2 s without
        any; then waits for the process to end. Returns when it ended (perf_counter)."""
        while True:
            chunk = self.read(2.0)
            if not chunk:
                break
            if relay_fd is not None:
                os.write(relay_fd, chunk)
        os.waitpid(self.pid, 0)
        ended = time.perf_counter()
        os.close(self.fd)
        return ended


def answer_as_xterm(run, pending, answer_ms, asked):
    """Queues the answers to the questions that came, each due answer_ms after its question."""
    now = time.perf_counter()
    for question, reply in ANSWERS:
        if question in run.output[asked[0]:]:
            pending.append((now + answer_ms / 1000.0, reply))
    asked[0] = max(0, len(run.output) - 16)


def time_version(binary, env, size, relay_fd=None):
    run = Run([binary, "--version"], env, size)
    return run.finish(relay_fd) - run.started


def time_table(binary, env, size, mode, answer_ms, relay_in=None, relay_out=None):
    run = Run([binary], env, size)
    pending, asked = [], [0]
    took = None
    deadline = run.started + 30
    while took is None and time.perf_counter() < deadline:
        fds = [run.fd] + ([relay_in] if relay_in is not None else [])
        wait = 0.5
        if pending:
            wait = max(0.0, min(p[0] for p in pending) - time.perf_counter())
        ready, _, _ = select.select(fds, [], [], wait)
        if relay_in is not None and relay_in in ready:
            os.write(run.fd, os.read(relay_in, 4096))  # the emulator's answers
        if run.fd in ready:
            chunk = run.read(0)
            if chunk is None:
                break
            if relay_out is not None:
                os.write(relay_out, chunk)
            if TABLE in run.output:
                took = time.perf_counter() - run.started
            elif mode != "silent" and relay_in is None:
                answer_as_xterm(run, pending, answer_ms, asked)
        now = time.perf_counter()
        for due in [p for p in pending if p[0] <= now]:
            os.write(run.fd, due[1])
            pending.remove(due)
    os.write(run.fd, b"\x03")
    run.finish(relay_out)
    if took is None:
        raise RuntimeError("the first table never came")
    return took


def measure(binary, mode, runs, answer_ms, folder, relay=False):
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", SW7240_STATE=os.path.join(folder, "state"))
    if not relay:
        env.pop("COLORTERM", None)
        env["TERM"] = "xterm" if mode == "xterm" else "xterm-256color"
        size = struct.pack("HHHH", 25, 80, 0, 0)
    else:
        size = window_size(1)
    versions, tables = [], []
    cwd = os.getcwd()
    os.chdir(folder)
    try:
        # One of each first, not counted: the first start reads the binary from the disk.
        time_version(binary, env, size, 1 if relay else None)
        for _ in range(runs):
            versions.append(time_version(binary, env, size, 1 if relay else None))
            if relay:
                tables.append(time_table(binary, env, size, mode, answer_ms, 0, 1))
            else:
                tables.append(time_table(binary, env, size, mode, answer_ms))
    finally:
        os.chdir(cwd)
    return statistics.median(versions), statistics.median(tables)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--binary", help="the program (default: BUILD_DIR/sw7240)")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--answer-ms", type=float, default=10.0)
    parser.add_argument("--relay", action="store_true",
                        help="the terminal the script runs in answers (an emulator)")
    parser.add_argument("--out", help="also write the figures to this file")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary or os.path.join(args.build_dir, "sw7240"))
    if not os.access(binary, os.X_OK):
        print("startup_time: no program at " + binary, file=sys.stderr)
        return 1
    lines = []
    with tempfile.TemporaryDirectory() as folder:
        if args.relay:
            saved = termios.tcgetattr(0)
            tty.setraw(0)
            try:
                results = [("this terminal (%s)" % os.environ.get("TERM", ""),
                            measure(binary, "relay", args.runs, 0, folder, relay=True))]
            finally:
                termios.tcsetattr(0, termios.TCSADRAIN, saved)
                os.write(1, b"\x1b[H\x1b[2J")
        else:
            results = [(mode, measure(binary, mode, args.runs, args.answer_ms, folder))
                       for mode in ("answering", "xterm", "silent")]
    lines.append("%s, medians of %d runs each, alternating" % (binary, args.runs))
    lines.append("  %-28s %12s %12s %7s" % ("terminal", "--version", "first table", "ratio"))
    for name, (version, table) in results:
        lines.append("  %-28s %9.1f ms %9.1f ms %7.2f" % (name, version * 1000, table * 1000,
                                                         table / version))
    text = "\n".join(lines) + "\n"
    if args.out:
        with open(args.out, "w") as f:
            f.write(text)
    if not args.relay:
        sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
