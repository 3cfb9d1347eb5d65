#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a transfer costs the machine: wake-ups and processor time per radio, whole processes.

For fleets of 1, 32 and 128 radios (--sizes), `--clone-out FILE --verify` (one radio with
--backup, so that every radio is read first, written and read back, as in a fleet), against
radio simulators at 4800 baud. Each row: the process's voluntary context switches (each a
sleep that ended: a wake-up) and processor time per radio and per transfer, the share of a
core (processor time / wall time of the same run) and the wall time over the line time of
three transfers. A first row does the same for one `--clone-in`.

    python3 bench/fleet_cost.py --build-dir build-bench [--sizes 1,32,128]
"""
import argparse
import os
import resource
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from clone_files import clone_file, simulated_radios  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("--build-dir", required=True)
parser.add_argument("--sizes", default="1,32,128")
args = parser.parse_args()
build = os.path.abspath(args.build_dir)
program = os.path.join(build, "sw7240")
simulator = os.path.join(build, "radio_sim")
sizes = [int(n) for n in args.sizes.split(",")]

# Bytes on the line for one transfer: the request, 29 data frames of 46 bytes and the end
# frame (the echo of a request shares its line time), 10 bits a byte at 4800 baud.
LINE_SECONDS = (10 + 29 * 46 + 6) * 10 / 4800


def measured(words, env):
    """(wall seconds, processor seconds, wake-ups) of one whole process."""
    start = time.perf_counter()
    child = subprocess.Popen([program, *words], stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, env=env)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    err = child.stderr.read().decode()
    if status != 0:
        sys.exit("%s failed: %s" % (" ".join(words[:3]), err))
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_nvcsw


resource.setrlimit(resource.RLIMIT_NOFILE, (4096, 4096))
rows = []
with tempfile.TemporaryDirectory() as work:
    boat = os.path.join(work, "boat.qlx")
    with open(boat, "w", newline="") as f:
        f.write(clone_file(1))
    with simulated_radios(simulator, work, max(sizes)) as ports:
        env = dict(os.environ, SW7240_STATE=os.path.join(work, "state"))
        # One Clone In first, while the machine is quiet.
        wall, cpu, wakes = measured(["--clone-in", os.path.join(work, "in.qlx"), "--port",
                                     ports[0]], env)
        rows.append(("one --clone-in", 1, 1, wall, cpu, wakes))
        time.sleep(1.2)
        for n in sizes:
            words = ["--clone-out", boat, "--verify"] + [w for p in ports[:n] for w in ("--port", p)]
            if n == 1:
                words.append("--backup")
            wall, cpu, wakes = measured(words, env)
            rows.append(("%d radio%s" % (n, "" if n == 1 else "s"), n, 3, wall, cpu, wakes))
            time.sleep(1.2)  # the simulators give up an exclusive mode left behind

print("%-16s %13s %13s %14s %11s %13s" % ("whole process", "wake-ups", "wake-ups", "cpu ms",
                                          "cores", "wall /"))
print("%-16s %13s %13s %14s %11s %13s" % ("", "/ radio", "/ transfer", "/ radio",
                                          "(cpu/wall)", "line time"))
for name, n, transfers, wall, cpu, wakes in rows:
    print("%-16s %13.0f %13.0f %14.1f %11.3f %13.3f" % (
        name, wakes / n, wakes / n / transfers, cpu / n * 1000, cpu / wall,
        wall / (transfers * LINE_SECONDS)))
