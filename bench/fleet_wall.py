#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The wall time of a fleet Clone Out over that of one radio, whole processes side by side.

A fleet reads every radio into the radio history first and then writes it, all radios at
once, so it takes about two line times however many radios there are; one radio without
--backup takes one. The radio simulators run at 4800 baud, each with its own memory.

    python3 bench/fleet_wall.py --build-dir build [--radios 8] [--rounds 3]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from clone_files import clone_file, simulated_radios  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("--build-dir", required=True)
parser.add_argument("--radios", type=int, default=8)
parser.add_argument("--rounds", type=int, default=3)
args = parser.parse_args()
build = os.path.abspath(args.build_dir)
program = os.path.join(build, "sw7240")
simulator = os.path.join(build, "radio_sim")


def timed(words, env):
    start = time.perf_counter()
    run = subprocess.run([program, *words], stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True, env=env, timeout=120)
    seconds = time.perf_counter() - start
    if run.returncode != 0:
        sys.exit("%s failed: %s" % (" ".join(words), run.stderr))
    return seconds


with tempfile.TemporaryDirectory() as work:
    boat = os.path.join(work, "boat.qlx")
    with open(boat, "w", newline="") as f:
        f.write(clone_file(1))
    with simulated_radios(simulator, work, args.radios) as ports:
        env = dict(os.environ, SW7240_STATE=os.path.join(work, "state"))
        fleet = ["--clone-out", boat] + [w for p in ports for w in ("--port", p)]
        cases = [
            ("one radio", ["--clone-out", boat, "--port", ports[0]]),
            ("one radio, --backup", ["--clone-out", boat, "--port", ports[0], "--backup"]),
            ("%d radios" % args.radios, fleet),
        ]
        times = {name: [] for name, _ in cases}
        for _ in range(args.rounds):
            for name, words in cases:
                times[name].append(timed(words, env))
                time.sleep(1.2)  # the simulator gives up an exclusive mode left behind

single = statistics.median(times["one radio"])
print("%-22s %8s %8s" % ("whole process", "median s", "/ one"))
for name, _ in cases:
    median = statistics.median(times[name])
    print("%-22s %8.2f %8.2f" % (name, median, median / single))
