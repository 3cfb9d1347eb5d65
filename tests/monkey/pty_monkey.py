#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Random keys into the real program on a pseudo-terminal, with random window sizes.

Keys go one at a time, each after the screen has settled (the program discards keys typed
ahead). Every few keys the window is made too small and then 80 x 25 again, and the program
must redraw within a few seconds: it answers. The program must never die of a signal or a
sanitizer report, must not use the processor while it waits, and after the closing Ctrl+C
(or a Quit found by the keys) the terminal modes must be as they were before it started.
Drive A is a temporary folder, the printer a file there, COM1 the simulated radio, and the
Dos command runs a short script instead of an interpreter.

    pty_monkey.py --binary build-check/sw7240 --build-dir build-check --seconds 300 --seed 7
"""
import argparse
import errno
import fcntl
import os
import pty
import random
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

KEYS = (
    [b"\x1b"] * 14 + [b"\r"] * 10 +
    [b"\x1b[A", b"\x1b[B", b"\x1b[C", b"\x1b[D", b"\x05", b"\x18", b"\x13", b"\x04",
     b"\x1b[H", b"\x1b[F", b"\x1b[5~", b"\x1b[6~", b"\x1bOA", b"\x1bOB"] * 2 +
    [b" "] * 5 + [b"\x7f", b"\x08", b"\x1b[2~", b"\x1b[3~"] +
    [bytes([c]) for c in b"FMCPLSDIUNTAWORfmcplsdiunt0123456789.:-"] +
    [b"\x1bOP", b"\x1bOQ", b"\x1bOR", b"\x1bOS", b"\x1b[15~", b"\x1b[17~", b"\x1b[24~"]
)


def random_key(rng):
    pick = rng.random()
    if pick < 0.9:
        return rng.choice(KEYS)
    if pick < 0.95:
        # A broken or unknown escape sequence.
        return b"\x1b[" + bytes(rng.choice(b"0123456789;?O[~") for _ in range(rng.randint(0, 6)))
    # Any byte but Ctrl+C, which ends the program (the raw terminal makes Ctrl+Z and Ctrl+\
    # plain keys).
    b = rng.choice([c for c in range(256) if c != 3])
    return bytes([b])


class Session:
    def __init__(self, binary, folder, env, rows=25, cols=80, args=()):
        self.master, self.slave = pty.openpty()
        self.resize(rows, cols)
        self.modes = termios.tcgetattr(self.slave)
        self.output = bytearray()
        slave = self.slave

        def child_setup():
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        self.proc = subprocess.Popen([binary] + list(args), stdin=slave, stdout=slave, stderr=slave, cwd=folder,
                                     env=env, preexec_fn=child_setup, close_fds=True)

    def resize(self, rows, cols):
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        # The kernel signals the foreground group of the terminal on a change of size.

    def read_for(self, seconds):
        """Reads what comes for at most `seconds`; returns the bytes."""
        got = bytearray()
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                break
            r, _, _ = select.select([self.master], [], [], left)
            if not r:
                break
            try:
                chunk = os.read(self.master, 65536)
            except OSError as e:
                if e.errno == errno.EIO:
                    break
                raise
            if not chunk:
                break
            got += chunk
        self.output = (self.output + got)[-200000:]
        return bytes(got)

    def settle(self, quiet=0.03, limit=3.0):
        """Reads until nothing came for `quiet` seconds, or `limit` passed."""
        got = bytearray()
        end = time.monotonic() + limit
        while time.monotonic() < end:
            chunk = self.read_for(quiet)
            if not chunk:
                break
            got += chunk
        return bytes(got)

    def wait_for(self, text, limit=20.0):
        """Reads until `text` has come (true), or `limit` passed."""
        end = time.monotonic() + limit
        start = len(self.output)
        while time.monotonic() < end and self.proc.poll() is None:
            self.read_for(0.1)
            if text in self.output[max(0, start - len(text)):]:
                return True
        return False

    def cpu_seconds(self):
        total = 0.0
        for pid in [self.proc.pid]:
            try:
                with open("/proc/%d/stat" % pid) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                total += (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
            except OSError:
                pass
        return total


def fail(message, session):
    tail = session.output[-3000:].decode("latin-1") if session else ""
    sys.stderr.write("FAIL: %s\n--- last output ---\n%r\n" % (message, tail))
    sys.exit(1)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--build-dir", required=True)
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    rng = random.Random(args.seed)

    folder = tempfile.mkdtemp(prefix="sw7240-monkey-")
    radio = None
    try:
        os.makedirs(os.path.join(folder, "a", "sub"))
        with open(os.path.join(folder, "a", "junk.qlx"), "wb") as f:
            f.write(bytes(rng.randrange(256) for _ in range(1170)))
        shell = os.path.join(folder, "shell.sh")
        with open(shell, "w") as f:
            f.write("#!/bin/sh\nsleep 0.1\n")
        os.chmod(shell, 0o755)
        env = dict(os.environ)
        env.update({"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
                    "SHELL": shell, "SW7240_DRIVES": "A=%s/a;D=%s" % (folder, folder),
                    "SW7240_PRINTER": os.path.join(folder, "print.txt"),
                    "SW7240_STATE": os.path.join(folder, "state"),
                    "ASAN_OPTIONS": "abort_on_error=0:exitcode=99",
                    "UBSAN_OPTIONS": "halt_on_error=1:exitcode=98:print_stacktrace=1"})
        sim = os.path.join(os.path.abspath(args.build_dir), "radio_sim")
        if os.path.exists(sim):
            radio = subprocess.Popen([sim], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
            env["SW7240_COM1"] = radio.stdout.readline().decode().strip()

        end = time.monotonic() + args.seconds
        keys = sessions = resizes = 0
        while time.monotonic() < end:
            sessions += 1
            s = Session(binary, os.path.join(folder, "a"), env)
            # Start-up measures the clock for a second or two; keys typed meanwhile are lost.
            s.wait_for(b"Top Menu")
            ended = False
            while time.monotonic() < end:
                key = random_key(rng)
                os.write(s.master, key)
                keys += 1
                s.settle()
                if s.proc.poll() is not None:
                    ended = True
                    break
                if rng.random() < 0.03:
                    resizes += 1
                    rows, cols = rng.randint(5, 60), rng.randint(20, 200)
                    s.resize(rows, cols)
                    s.settle()
                    s.resize(25, 80)
                    s.settle()
                if keys % 50 == 0:
                    # It answers: a window too small shows the notice, 80 x 25 the screen again.
                    s.resize(20, 60)
                    if not s.read_for(0.5):
                        s.settle(quiet=0.5, limit=10)
                    s.resize(25, 80)
                    got = s.settle(quiet=0.3, limit=15)
                    if not got and s.proc.poll() is None:
                        # A transfer or the shell may be running: give it time, then ask again.
                        s.settle(quiet=1, limit=30)
                        s.resize(24, 80)
                        s.settle(quiet=0.3, limit=5)
                        s.resize(25, 80)
                        if not s.settle(quiet=0.3, limit=15) and s.proc.poll() is None:
                            fail("no redraw after a resize (key %d)" % keys, s)
                    # Waiting for a key costs no processor time.
                    before = s.cpu_seconds()
                    s.read_for(1.0)
                    used = s.cpu_seconds() - before
                    if used > 0.5:
                        fail("%.2f s of processor time in one idle second" % used, s)
            if not ended:
                os.write(s.master, b"\x03")
            try:
                status = s.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                s.proc.kill()
                fail("did not end after Ctrl+C", s)
            s.settle(quiet=0.1, limit=2)
            if status not in (0,):
                fail("exit status %d" % status, s)
            if termios.tcgetattr(s.slave) != s.modes:
                fail("terminal modes changed after the end", s)
            os.close(s.master)
            os.close(s.slave)
        print("pty monkey: seed %d, %d keys, %d sessions, %d random resizes, %.0f s"
              % (args.seed, keys, sessions, resizes, args.seconds))
    finally:
        if radio is not None:
            os.killpg(radio.pid, signal.SIGINT)
            try:
                radio.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(radio.pid, signal.SIGKILL)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
