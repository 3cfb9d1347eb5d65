#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Transfers through a network serial server beside the same transfers on the local
pseudo-terminal, whole processes side by side: Debian's ser2net on 127.0.0.1 in front of the
radio simulator at 4800 baud, with a Telnet RFC 2217 port and a raw TCP port (chardelay off
unless --chardelay true: otherwise ser2net holds the end of every echo back for a few
characters' time, which a Clone Out, that waits for each echo, pays 31 times). Each row: the
median wall time of a Clone In and of a Clone Out over the line time, for the whole process
and for the transfer alone (from the first byte sent to the last received, as --trace
records them: no start-up, no connecting), and the process's wake-ups (voluntary context
switches).

    python3 bench/network_lines.py --build-dir build-bench [--rounds 3]
"""
import argparse
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

parser = argparse.ArgumentParser()
parser.add_argument("--build-dir", required=True)
parser.add_argument("--rounds", type=int, default=3)
parser.add_argument("--chardelay", choices=["true", "false"], default="false",
                    help="ser2net's wait for more characters before it sends (its default: true)")
args = parser.parse_args()
build = os.path.abspath(args.build_dir)
program = os.path.join(build, "sw7240")
simulator = os.path.join(build, "radio_sim")
if shutil.which("ser2net") is None:
    print("skipped: needs ser2net (ser2net)")
    sys.exit(0)

LINE_SECONDS = (10 + 29 * 46 + 6) * 10 / 4800


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def measured(words, trace):
    """(wall seconds of the process, seconds from the first byte sent to the last byte
    received as the trace has them, wake-ups)."""
    start = time.perf_counter()
    child = subprocess.Popen([program, *words, "--trace", trace], stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit("%s failed: %s" % (" ".join(words), child.stderr.read().decode()))
    with open(trace) as f:
        moves = [line.split() for line in f if " > " in line or " < " in line]
    first = next(float(m[0]) for m in moves if m[2] == ">")
    last = max(float(m[0]) for m in moves if m[2] == "<")
    return wall, last - first, usage.ru_nvcsw


with tempfile.TemporaryDirectory() as work:
    sim = subprocess.Popen([simulator], text=True, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL)
    device = sim.stdout.readline().strip()
    telnet, raw = free_port(), free_port()
    config = os.path.join(work, "ser2net.yaml")
    with open(config, "w") as f:
        for name, accepter, port in (("t", "telnet(rfc2217),tcp", telnet), ("r", "tcp", raw)):
            f.write("connection: &%s\n  accepter: %s,127.0.0.1,%d\n"
                    "  connector: serialdev,%s,4800n81,local\n"
                    "  options:\n    chardelay: %s\n" % (name, accepter, port, device,
                                                        args.chardelay))
    server = subprocess.Popen(["ser2net", "-n", "-d", "-c", config], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    try:
        time.sleep(1)
        boat = os.path.join(work, "boat.qlx")
        lines = [("local pseudo-terminal", device),
                 ("ser2net rfc2217://", "rfc2217://127.0.0.1:%d" % telnet),
                 ("ser2net tcp://", "tcp://127.0.0.1:%d" % raw)]
        trace = os.path.join(work, "trace.txt")
        results = {name: {k: [] for k in ("in", "in line", "out", "out line", "wakes")}
                   for name, _ in lines}
        for _ in range(args.rounds):
            for name, port in lines:
                wall, moving, wakes = measured(["--clone-in", boat, "--port", port], trace)
                results[name]["in"].append(wall)
                results[name]["in line"].append(moving)
                results[name]["wakes"].append(wakes)
                time.sleep(1.2)  # the simulator gives up an exclusive mode left behind
                wall, moving, _ = measured(["--clone-out", boat, "--port", port], trace)
                results[name]["out"].append(wall)
                results[name]["out line"].append(moving)
                time.sleep(1.2)
    finally:
        server.terminate()
        server.wait(timeout=10)
        sim.terminate()
        sim.wait(timeout=10)

print("median of %d, over the line time of one transfer (%.3f s)" % (args.rounds, LINE_SECONDS))
print("%-22s %12s %12s %12s %12s %10s" % ("", "Clone In", "Clone In", "Clone Out", "Clone Out",
                                          "wake-ups"))
print("%-22s %12s %12s %12s %12s %10s" % ("", "process", "transfer", "process", "transfer",
                                          "Clone In"))
for name, _ in lines:
    r = results[name]
    ratio = {k: statistics.median(v) / LINE_SECONDS for k, v in r.items() if k != "wakes"}
    print("%-22s %12.3f %12.3f %12.3f %12.3f %10.0f" % (
        name, ratio["in"], ratio["in line"], ratio["out"], ratio["out line"],
        statistics.median(r["wakes"])))
