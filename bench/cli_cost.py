#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What the command-line actions cost a script that runs them over many files, against cat
(or cmp) of the same files: whole processes, one per file, side by side in one run.

For each action a shell loop runs it once per file (output thrown away), then the same loop
runs cat (cmp for --diff) over the same files; the two alternate ROUNDS times and the ratio is
taken pair by pair, so that a drift of the machine's speed does not move it. Prints per action
the median seconds of each loop, the milliseconds per file and the median ratio.

    python3 bench/cli_cost.py --build-dir build-bench --files 1000 --rounds 5
    python3 bench/cli_cost.py --binary /some/other/sw7240   # another build
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LOOP = 'for f in "$@"; do %s >/dev/null; done'


def timed(command, files, env):
    began = time.monotonic()
    subprocess.run(["sh", "-c", LOOP % command, "sh"] + files, env=env, check=True,
                   stdout=subprocess.DEVNULL)
    return time.monotonic() - began


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--binary", help="the program (default: sw7240 in the build folder)")
    parser.add_argument("--files", type=int, default=1000)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    binary = os.path.abspath(args.binary or os.path.join(args.build_dir, "sw7240"))
    env = dict(os.environ, SW7240_STATE="")  # nothing kept of these runs
    with tempfile.TemporaryDirectory() as folder:
        files = []
        for i in range(args.files):
            path = os.path.join(folder, "R%04d.QLX" % i)
            shutil.copy(os.path.join(SOURCE, "tools", "demo_radio.qlx"), path)
            files.append(path)
        actions = [
            ("--version", '"%s" --version' % binary, 'cat "$f"'),
            ("--check", '"%s" --check "$f"' % binary, 'cat "$f"'),
            ("--show", '"%s" --show "$f"' % binary, 'cat "$f"'),
            ("--export (CSV)", '"%s" --export "$f"' % binary, 'cat "$f"'),
            ("--diff", '"%s" --diff "$f" "$f"' % binary, 'cmp "$f" "$f"'),
        ]
        print("%d files, %d rounds, whole processes; median of each loop" % (len(files),
                                                                           args.rounds))
        print("%-16s %10s %10s %9s %7s" % ("action", "sw7240 s", "yardstick", "ms/file", "ratio"))
        worst = 0.0
        for name, program, yardstick in actions:
            ours, theirs, ratios = [], [], []
            timed(program, files[:20], env)  # warm the caches
            for _ in range(args.rounds):
                a = timed(program, files, env)
                b = timed(yardstick, files, env)
                ours.append(a)
                theirs.append(b)
                ratios.append(a / b)
            ratio = statistics.median(ratios)
            worst = max(worst, ratio)
            print("%-16s %10.3f %10.3f %9.2f %7.2f" % (
                name, statistics.median(ours), statistics.median(theirs),
                1000 * statistics.median(ours) / len(files), ratio))
        print("largest ratio: %.2f" % worst)
    return 0


if __name__ == "__main__":
    sys.exit(main())
