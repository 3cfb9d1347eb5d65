#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Faults from outside while the real program works, in tmux at 80 x 25: a disk that fills up
during Save (a small tmpfs; skipped where it cannot be mounted), a radio that hangs up or a
simulator killed in the middle of a Clone In and a Clone Out, and SIGTERM, SIGHUP and SIGINT
during a transfer. Each time: the error on the status line or the signal's exit status, no
file damaged, no hang, the terminal modes as they were before (stty -g)."""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from optional import skip_part  # noqa: E402
from tmux_screen import (Checks, Simulator, TmuxServer, open_menu, press,  # noqa: E402
                         program_under_test, read, shows, status_row, wait_until)

args, binary, simulator = program_under_test(argparse.ArgumentParser())
source = os.path.normpath(os.path.join(here, "..", ".."))
BOAT = os.path.join(source, "tests/radio/data/known_image.qlx")

checks = Checks()
check, failures = checks.check, checks.failures


def under_way(pane, progress):
    """Watches row 25 for the progress of a transfer, without waiting for the screen to settle
    (it changes with every block)."""
    return wait_until(lambda: any(progress in r for r in pane.rows()[24:25]), timeout=30)


def gave_terminal_back(pane, name, expected_status):
    status = pane.exit_status(timeout=20)
    check(status == expected_status, "%s: exit status %r, expected %d" % (name, status, expected_status))
    if status is not None:
        check(pane.modes("before") == pane.modes("after"), name + ": terminal modes not given back")
        check(pane.display("#{alternate_on}") == "0", name + ": still on the alternate screen")


def mount_tmpfs(folder, size):
    if os.geteuid() != 0 or not shutil.which("mount"):
        return "not root"
    run = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d,mode=0755" % size, "sw7240-test", folder],
                         capture_output=True, text=True)
    return None if run.returncode == 0 else (run.stderr.strip() or "mount failed")


def fill(folder):
    """Fills the file system of folder to the last byte; returns the filler's path."""
    path = os.path.join(folder, "filler")
    fd = os.open(path, os.O_WRONLY | os.O_CREAT, 0o644)
    try:
        for size in (4096, 1):
            try:
                while os.write(fd, b"\0" * size) > 0:
                    pass
            except OSError:
                pass
    finally:
        os.close(fd)
    return path


def full_disk(server, disk):
    """Save onto a full disk: 'Disk full', the old file whole, no new file left; once there is
    room again the same Save goes through."""
    boat = os.path.join(disk, "BOAT.QLX")
    shutil.copy(BOAT, boat)
    original = read(boat)
    pane = server.start(binary, ["BOAT"], cwd=disk)
    pane.wait_for(status_row("BOAT.QLX"), "the start-up screen with BOAT.QLX")
    # An edit, so that the save has something new to write: LOCK-OUT of channel 0.
    press(pane, "Right", lambda rows: True, "the cursor on LOCK-OUT")
    edited = press(pane, "Space", lambda rows: True, "the edit")
    filler = fill(disk)
    open_menu(pane, "f", " Save ")
    press(pane, "s", shows("FILE: BOAT.QLX"), "the Save dialog")
    pane.keys("Enter")
    rows = pane.wait_for(status_row("ERROR:"), "the error of a Save onto a full disk")
    check("ERROR: Disk full" in rows[24], "full disk: the status line shows %r" % rows[24])
    check(read(boat) == original, "full disk: BOAT.QLX was changed by the failed Save")
    check(sorted(os.listdir(disk)) == ["BOAT.QLX", "filler"],
          "full disk: files left behind: %r" % sorted(os.listdir(disk)))
    # The next key clears the error; with room again the same Save writes the edit.
    os.remove(filler)
    open_menu(pane, "f", " Save ")
    press(pane, "s", shows("FILE: BOAT.QLX"), "the Save dialog")
    pane.keys("Enter")
    pane.wait_for(lambda rows: read(boat) != original and not rows[24].startswith("ERROR"),
                  "the Save with room again")
    check(len(read(boat)) == len(original), "the Save with room again wrote %d bytes" % len(read(boat)))
    check(pane.rows()[7] == edited[7], "the table changed across the failed Save")
    pane.keys("C-c")
    gave_terminal_back(pane, "full disk", 0)


def line_goes_away(server, work):
    """The radio hangs up, or its simulator is killed, in the middle of a transfer: the
    error on the status line, the image as it was, the program goes on; then Ctrl+C."""
    radio = os.path.join(work, "RADIO.QLX")
    shutil.copy(os.path.join(source, "tests/tables/pattern.qlx"), radio)
    hang_in = Simulator(simulator, "--load", radio, "--hang-up-after", "5", "--speed", "0")
    hang_out = Simulator(simulator, "--hang-up-after", "5", "--speed", "0")
    killed = Simulator(simulator, "--load", radio)  # at line speed: about 3 s for a whole Clone In
    sims = [hang_in, hang_out, killed]
    try:
        env = {"SW7240_COM1": hang_in.device, "SW7240_COM2": hang_out.device, "SW7240_COM3": killed.device}
        pane = server.start(binary, ["BOAT"], cwd=work, env=env)
        before = pane.wait_for(status_row("BOAT.QLX"), "the start-up screen with BOAT.QLX")

        def ends_in_error(key, what):
            started = time.monotonic()
            pane.keys(key)
            rows = pane.wait_for(status_row("ERROR:"), "the error after " + what, timeout=30)
            check(time.monotonic() - started < 15, "%s: the transfer took %.1f s to give up" % (
                what, time.monotonic() - started))
            check(rows[24].startswith("ERROR: CLONE error"), "%s: the status line shows %r" % (what, rows[24]))
            check(rows[3:24] == before[3:24], what + ": the table changed")

        open_menu(pane, "c", " Clone In ")
        ends_in_error("i", "a hang-up in Clone In")
        open_menu(pane, "c", " Clone In ")
        press(pane, "r", shows("RS-232C Port"), "the port box")
        press(pane, "2", lambda rows: not any("RS-232C Port" in r for r in rows), "port 2 chosen")
        ends_in_error("o", "a hang-up in Clone Out")

        open_menu(pane, "c", " Clone In ")
        press(pane, "r", shows("RS-232C Port"), "the port box")
        press(pane, "3", lambda rows: not any("RS-232C Port" in r for r in rows), "port 3 chosen")
        pane.keys("i")
        check(under_way(pane, "Receiving oooo"), "a Clone In on port 3 never got under way")
        killed.proc.kill()
        started = time.monotonic()
        rows = pane.wait_for(status_row("ERROR:"), "the error after the simulator died", timeout=30)
        check(time.monotonic() - started < 15, "a killed simulator: %.1f s to give up" % (time.monotonic() - started))
        check(rows[3:24] == before[3:24], "a killed simulator: the table changed")
        check(read(os.path.join(work, "BOAT.QLX")) == read(BOAT), "a failed transfer changed BOAT.QLX")
        pane.keys("C-c")
        gave_terminal_back(pane, "a line gone away", 0)
    finally:
        for sim in sims:
            sim.stop()


def signals_mid_transfer(server, work):
    """SIGTERM, SIGHUP and SIGINT while a Clone In runs at line speed."""
    cases = [("SIGTERM", signal.SIGTERM), ("SIGHUP", signal.SIGHUP), ("SIGINT", signal.SIGINT)]
    sims = [Simulator(simulator, "--load", os.path.join(source, "tests/tables/pattern.qlx")) for _ in cases]
    try:
        panes = [server.start(binary, cwd=work, env={"SW7240_COM1": sim.device}) for sim in sims]
        for pane in panes:
            pane.wait_for(status_row("NONAME.QLX"), "the start-up screen")
            open_menu(pane, "c", " Clone In ")
            pane.keys("i")
        for (name, sig), pane in zip(cases, panes):
            check(under_way(pane, "Receiving oo"), name + ": the Clone In never got under way")
            os.kill(pane.program_pid(), sig)
        for (name, sig), pane in zip(cases, panes):
            gave_terminal_back(pane, name + " during Clone In", 128 + sig)
    finally:
        for sim in sims:
            sim.stop()


with TmuxServer() as server:
    work = os.path.join(server.folder, "work")
    os.mkdir(work)
    shutil.copy(BOAT, os.path.join(work, "BOAT.QLX"))
    for scenario in (line_goes_away, signals_mid_transfer):
        try:
            scenario(server, work)
        except AssertionError as e:
            failures.append(str(e))

    disk = tempfile.mkdtemp(prefix="sw7240-disk-")
    reason = mount_tmpfs(disk, 64 * 1024)
    try:
        if reason:
            skip_part("the full disk: cannot mount a tmpfs here (%s)" % reason)
        else:
            try:
                full_disk(server, disk)
            except AssertionError as e:
                failures.append(str(e))
    finally:
        if not reason:
            subprocess.run(["umount", "-l", disk])
        os.rmdir(disk)

sys.exit(checks.report())
