#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Clone data files and simulated radios for the benchmarks (a module of the bench scripts;
run on its own it does nothing)."""
import contextlib
import os
import subprocess


def clone_file(seed, step=13):
    """The text of a clone data file whose bytes follow a pattern of the seed."""
    lines = ["14280001"]
    for block in range(29):
        data = bytes((a * step + seed) & 0xFF for a in range(block * 16, block * 16 + 16))
        lines.append("%04X10%s" % (block * 16, data.hex().upper()))
    return "\r\n".join(lines) + "\r\n"


@contextlib.contextmanager
def simulated_radios(simulator, work, count):
    """`count` radio simulators, each with a memory of its own in `work`: gives their devices,
    and ends them afterwards."""
    sims = []
    try:
        for i in range(count):
            memory = os.path.join(work, "radio%d.qlx" % i)
            with open(memory, "w", newline="") as f:
                f.write(clone_file(100 + i))
            sims.append(subprocess.Popen([simulator, "--load", memory], text=True,
                                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL))
        yield [sim.stdout.readline().strip() for sim in sims]
    finally:
        for sim in sims:
            sim.terminate()
        for sim in sims:
            sim.wait(timeout=10)
