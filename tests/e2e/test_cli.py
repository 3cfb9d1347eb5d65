#!/usr/bin/env python3
"""The options of the real binary: a progress bar on a terminal and none elsewhere, Ctrl+C
ending a Clone In with no file written, and the exit statuses."""
import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

import pexpect

parser = argparse.ArgumentParser()
parser.add_argument("--binary", required=True)
parser.add_argument("--build-dir", required=True)
args = parser.parse_args()
program = os.path.abspath(args.binary)
simulator = os.path.join(os.path.abspath(args.build_dir), "radio_sim")

passed = 0
failures = []


def check(condition, what):
    global passed
    if condition:
        passed += 1
    else:
        failures.append(what)


def start_simulator(*extra):
    sim = subprocess.Popen([simulator, *extra], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True)
    return sim, sim.stdout.readline().strip()


def stop(process):
    process.send_signal(signal.SIGTERM)
    process.wait(timeout=10)


with tempfile.TemporaryDirectory() as work:
    # A clone data file for the simulated radio: header and 29 blocks of a pattern.
    radio = os.path.join(work, "radio.qlx")
    with open(radio, "w", newline="") as f:
        f.write("14280001\r\n")
        for block in range(29):
            data = "".join("%02X" % ((block * 16 + i) * 7 % 256) for i in range(16))
            f.write("%04X10%s\r\n" % (block * 16, data))

    # At the real line speed the transfer takes a few seconds: long enough to watch.
    sim, device = start_simulator("--load", radio)
    try:
        target = os.path.join(work, "bar.qlx")
        child = pexpect.spawn(program, ["--clone-in", target, "--port", device],
                              encoding="utf-8", timeout=20)
        child.expect(r"Clone In \S+ \[[#.]{20}\] \d+/29, \d+ s left")
        child.expect(pexpect.EOF)
        child.close()
        check(child.exitstatus == 0, "clone in on a terminal: status %s" % child.exitstatus)
        check(open(target, newline="").read() == open(radio, newline="").read(),
              "clone in on a terminal: the file differs from the radio")

        quiet = subprocess.run([program, "--clone-in", os.path.join(work, "quiet.qlx"),
                                "--port", device], capture_output=True, text=True, timeout=20)
        check(quiet.returncode == 0 and quiet.stderr == "",
              "clone in without a terminal: status %d, stderr %r" % (quiet.returncode,
                                                                     quiet.stderr))
        check(quiet.stdout == "%s: Clone In done, %s written\n" % (
            device, os.path.join(work, "quiet.qlx")), "result line: %r" % quiet.stdout)

        # Ctrl+C mid-way: the transfer ends, no file is written, the port is free again.
        interrupted = os.path.join(work, "interrupted.qlx")
        run = subprocess.Popen([program, "--clone-in", interrupted, "--port", device],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        time.sleep(1.0)
        run.send_signal(signal.SIGINT)
        out, err = run.communicate(timeout=10)
        check(run.returncode == 1, "Ctrl+C: status %s" % run.returncode)
        check("Clone In stopped after block" in err and "was not written" in err,
              "Ctrl+C: stderr %r" % err)
        check(not os.path.exists(interrupted), "Ctrl+C: a file was written")
        time.sleep(2.5)  # the radio finishes sending into the void
        again = subprocess.run([program, "--clone-in", os.path.join(work, "again.qlx"),
                                "--port", device], capture_output=True, text=True, timeout=20)
        check(again.returncode == 0, "after Ctrl+C the port works: %r" % again.stderr)
    finally:
        stop(sim)

    for words, status, stream, text in (
            (["--help"], 0, "out", "--clone-out FILE.QLX"),
            (["--version"], 0, "out", "sw7240 "),
            (["--diff", radio], 2, "err", "usage: sw7240 --diff A.QLX B.QLX"),
            (["--check", os.path.join(work, "none.qlx")], 1, "err", "File not found"),
            (["--check", radio], 0, "out", "complete, 29 blocks"),
            (["--diff", radio, radio], 0, "out", ""),
    ):
        run = subprocess.run([program, *words], capture_output=True, text=True, timeout=20)
        shown = run.stdout if stream == "out" else run.stderr
        check(run.returncode == status and text in shown,
              "%s: status %d, %r" % (" ".join(words), run.returncode, shown))

for f in failures:
    print("FAIL:", f)
print("%d passed, %d failed" % (passed, len(failures)))
sys.exit(1 if failures else 0)
