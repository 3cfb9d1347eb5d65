#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The whole program's costs as ratios to a yardstick measured in the same run, so that a
busy or slow machine changes the figures little:

- start-up to the first table, over the start of the same binary that only prints its
  version (exec, dynamic linking, exit);
- processor time while idle for 5 s, as a share of one core;
- bytes sent for a cursor move and for a switch of table screen, over the bytes of the whole
  first screen;
- Clone In and Clone Out through the program against the radio simulator at 4800 baud, over
  the line time of the bytes that cross.

    python3 bench/ratios.py --build-dir build
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from terminal_measures import Session  # noqa: E402

DOWN = b"\x1b[B"
BAUD = 4800
# Bytes on the line: the request (or the end frame) and 29 data frames of 16 bytes, each
# frame 6 bytes of framing and 2 hexadecimal digits per byte of address, length, data and sum.
LINE_BYTES = 10 + 6 + 29 * (6 + 2 * (16 + 4))


def exec_seconds(binary, runs=7):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run([binary, "--version"], stdout=subprocess.DEVNULL, check=True)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def key_bytes(session, key, wanted=b""):
    os.write(session.fd, key)
    return len(session.read_until_quiet(limit=10.0, wanted=wanted))


def transfer_seconds(session, keys):
    """Types the keys of a transfer (all but the last one settling first) and times from the
    last key to the last byte of the screen after it."""
    for k in keys[:-1]:
        key_bytes(session, k)
    session.chunks.clear()
    start = time.time()
    os.write(session.fd, keys[-1])
    session.read_until_quiet(limit=60.0, wanted=b"NONAME.QLX")
    return session.chunks[-1][0] - start if session.chunks else float("nan")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--idle-seconds", type=float, default=5.0)
    args = parser.parse_args()
    binary = os.path.abspath(os.path.join(args.build_dir, "sw7240"))
    simulator = os.path.abspath(os.path.join(args.build_dir, "radio_sim"))
    if not os.access(binary, os.X_OK):
        print("ratios: no program at " + binary, file=sys.stderr)
        return 1

    rows = []
    bare = exec_seconds(binary)
    with tempfile.TemporaryDirectory() as folder:
        sims = []
        env_before = dict(os.environ)
        if os.access(simulator, os.X_OK):
            for _ in range(2):
                sims.append(subprocess.Popen([simulator, "--speed", str(BAUD)],
                                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                             text=True))
            os.environ["SW7240_COM1"] = sims[0].stdout.readline().strip()
            os.environ["SW7240_COM2"] = sims[1].stdout.readline().strip()
        try:
            s = Session(binary, [], folder)
            first = s.read_until_quiet(wanted=b"NONAME.QLX")
            ready = s.chunks[-1][0] - s.started
            rows.append(("start-up to the first table / bare exec", ready / bare,
                         "%.1f ms / %.1f ms" % (ready * 1000, bare * 1000)))

            cpu_before = s.cpu_ns()
            idle = s.drain_for(args.idle_seconds)
            cpu = (s.cpu_ns() - cpu_before) / 1e9
            rows.append(("idle processor time / wall time", cpu / args.idle_seconds,
                         "%.6f s in %.0f s, %d bytes sent" % (cpu, args.idle_seconds, len(idle))))

            move = key_bytes(s, DOWN)
            rows.append(("bytes of a cursor move / first screen", move / len(first),
                         "%d / %d bytes" % (move, len(first))))
            key_bytes(s, b"\x1b", b"TOP MENU")
            key_bytes(s, b"m", b"WX")
            switch = key_bytes(s, b"i", b"INT CHANNEL")
            rows.append(("bytes of a screen switch / first screen", switch / len(first),
                         "%d / %d bytes" % (switch, len(first))))

            if sims:
                line = LINE_BYTES * 10 / BAUD
                clone_in = transfer_seconds(s, [b"\x1b", b"c", b"i"])
                rows.append(("Clone In / line time", clone_in / line, "%.2f s / %.2f s" % (clone_in, line)))
                clone_out = transfer_seconds(s, [b"\x1b", b"c", b"r", b"2", b"o"])
                rows.append(("Clone Out / line time", clone_out / line, "%.2f s / %.2f s" % (clone_out, line)))
            s.end()
        finally:
            os.environ.clear()
            os.environ.update(env_before)
            for p in sims:
                p.terminate()
                p.wait(timeout=10)

    for label, ratio, detail in rows:
        print("%-46s %8.3f   (%s)" % (label, ratio, detail))
    return 0


if __name__ == "__main__":
    sys.exit(main())
