#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Clone data files for the benchmarks' simulated radios (a module of the bench scripts; run
on its own it does nothing)."""


def clone_file(seed, step=13):
    """The text of a clone data file whose bytes follow a pattern of the seed."""
    lines = ["14280001"]
    for block in range(29):
        data = bytes((a * step + seed) & 0xFF for a in range(block * 16, block * 16 + 16))
        lines.append("%04X10%s" % (block * 16, data.hex().upper()))
    return "\r\n".join(lines) + "\r\n"
