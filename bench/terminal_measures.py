#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up time, idle processor time and the bytes of one status-line update.

Starts the real binary on an 80 x 25 pseudo-terminal (TERM=xterm-256color, UTF-8) and
reports:

- start-up: from exec to the title on screen and to the first table screen;
- processor time (user + system, from /proc/PID/schedstat, nanoseconds) over a few seconds
  of idle after start-up, and the bytes sent meanwhile;
- the bytes and write() calls for one status-line update: started with a file that does not
  exist, the status line shows "ERROR: File not found" until the next key; F10, which does
  nothing else in the table, turns it back into "NONAME.QLX".

    python3 bench/terminal_measures.py --build-dir build
"""
import argparse
import fcntl
import os
import pty
import select
import struct
import sys
import tempfile
import termios
import time

QUIET_SECONDS = 0.3


class Session:
    def __init__(self, binary, args, cwd):
        self.started = time.time()
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(cwd)
            os.environ.update(TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
            # The history of its transfers stays in the session's folder, not the home.
            os.environ.setdefault("SW7240_STATE", os.path.join(cwd, "state"))
            os.execv(binary, [binary] + args)
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.pid, self.fd = pid, fd
        self.chunks = []  # (time, bytes)

    def read_until_quiet(self, limit=30.0, wanted=b""):
        """Reads until `wanted` has come and then nothing for QUIET_SECONDS."""
        data = b""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], QUIET_SECONDS)
            if not ready:
                if wanted in data:
                    break
                continue
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            self.chunks.append((time.time(), chunk))
            data += chunk
            # Answer the device-attributes request as a terminal does (the program asks it
            # after its other questions, and never waits for it).
            if b"\x1b[c" in chunk:
                os.write(self.fd, b"\x1b[?62;22c")
        return data

    def drain_for(self, seconds):
        data = b""
        deadline = time.monotonic() + seconds
        while (left := deadline - time.monotonic()) > 0:
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                data += os.read(self.fd, 65536)
        return data

    def cpu_ns(self):
        with open("/proc/%d/schedstat" % self.pid) as f:
            return int(f.read().split()[0])

    def write_calls(self):
        with open("/proc/%d/io" % self.pid) as f:
            for line in f:
                if line.startswith("syscw:"):
                    return int(line.split()[1])
        return 0

    def end(self):
        os.write(self.fd, b"\x03")
        self.read_until_quiet(5.0)
        _, status = os.waitpid(self.pid, 0)
        os.close(self.fd)
        return os.waitstatus_to_exitcode(status)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--idle-seconds", type=float, default=5.0)
    args = parser.parse_args()
    binary = os.path.abspath(os.path.join(args.build_dir, "sw7240"))
    if not os.access(binary, os.X_OK):
        print("terminal_measures: no program at " + binary, file=sys.stderr)
        return 1

    with tempfile.TemporaryDirectory() as folder:
        s = Session(binary, [], folder)
        first = s.read_until_quiet(wanted=b"NONAME.QLX")
        title_at = s.chunks[0][0]
        ready_at = s.chunks[-1][0]
        print("start-up, exec to the first table: %7.1f ms" % ((ready_at - s.started) * 1000))
        print("  exec to the title on screen:     %7.1f ms" % ((title_at - s.started) * 1000))
        print("first screen:                     %7d bytes" % len(first))

        cpu_before = s.cpu_ns()
        idle_output = s.drain_for(args.idle_seconds)
        cpu = (s.cpu_ns() - cpu_before) / 1e9
        print("idle %.0f s: processor time       %9.6f s, %d bytes sent" % (
            args.idle_seconds, cpu, len(idle_output)))
        status = s.end()
        print("exit status after Ctrl+C:         %7d" % status)

        s = Session(binary, ["BOAT"], folder)
        shown = s.read_until_quiet(wanted=b"File not found")
        if b"File not found" not in shown:
            print("the missing file did not show its error", file=sys.stderr)
            return 1
        writes = s.write_calls()
        os.write(s.fd, b"\x1b[21~")
        update = s.read_until_quiet(wanted=b"NONAME.QLX")
        writes = s.write_calls() - writes
        print("status-line update (F10):         %7d bytes in %d write() calls" % (len(update), writes))
        print("  sent: %r" % update)
        s.end()
    return 0


if __name__ == "__main__":
    sys.exit(main())
