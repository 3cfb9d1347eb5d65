#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program and the real radio simulator on pseudo-terminals, in tmux at 80x25.

Clone In from a radio whose memory is a known file, then Save, gives that file byte for byte;
Clone Out to a second radio stores the same memory; a Clone In that fails on a bad checksum
shows "ERROR: CLONE error" and leaves the image as it was (a second Clone Out still carries
the first radio's memory)."""
import argparse
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_screen import clone_file, program_under_test, read  # noqa: E402

args, binary, simulator = program_under_test(argparse.ArgumentParser())


def wait_for(what, check, timeout=15.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if check():
            return True
        time.sleep(0.05)
    failures.append("timed out waiting for " + what)
    return False


failures = []
sims = []
with tempfile.TemporaryDirectory() as work:
    radio_file = os.path.join(work, "RADIO1.QLX")
    with open(radio_file, "wb") as f:
        f.write(clone_file(5, 11))
    stored = os.path.join(work, "RADIO2.QLX")

    logs = []

    def start_sim(*sim_args):
        logs.append(os.path.join(work, "radio%d.log" % (len(logs) + 1)))
        proc = subprocess.Popen([simulator, "--speed", "0", *sim_args], stdout=subprocess.PIPE,
                                stderr=open(logs[-1], "w"), text=True)
        sims.append(proc)
        return proc.stdout.readline().strip()

    ports = {
        "SW7240_COM1": start_sim("--load", radio_file),
        "SW7240_COM2": start_sim("--save", stored),
        "SW7240_COM3": start_sim("--bad-checksum", "3"),
    }
    socket = "sw7240-clone-%d" % os.getpid()
    tmux = ["tmux", "-L", socket, "-f", "/dev/null"]
    env = " ".join("%s=%s" % kv for kv in ports.items())
    command = "cd %s && env TERM=xterm-256color %s %s" % (work, env, binary)
    subprocess.run(tmux + ["new-session", "-d", "-x", "80", "-y", "25", command], check=True)

    def screen():
        return subprocess.run(tmux + ["capture-pane", "-p"], capture_output=True,
                              text=True).stdout

    def status():
        rows = screen().splitlines()
        return rows[24] if len(rows) >= 25 else ""

    def program_pid():
        shell = subprocess.run(tmux + ["display-message", "-p", "#{pane_pid}"],
                               capture_output=True, text=True).stdout.strip()
        todo = [shell] if shell else []
        while todo:
            pid = todo.pop()
            try:
                with open("/proc/%s/comm" % pid) as f:
                    if f.read().strip() == "sw7240":
                        return pid
                with open("/proc/%s/task/%s/children" % (pid, pid)) as f:
                    todo.extend(f.read().split())
            except OSError:
                pass
        return None

    def waiting_for_key():
        pid = program_pid()
        try:
            with open("/proc/%s/wchan" % pid) as f:
                return "poll" in f.read()
        except (OSError, TypeError):
            return True

    def settle(quiet=0.2, timeout=15.0):
        # The program throws away keys typed ahead: send the next one only once it has drawn
        # the screen and sleeps waiting for a key.
        end = time.monotonic() + timeout
        last, since = None, time.monotonic()
        while time.monotonic() < end:
            rows = screen()
            if rows != last or not waiting_for_key():
                last, since = rows, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return
            time.sleep(0.05)

    def keys(*sequence):
        for k in sequence:
            settle()
            subprocess.run(tmux + ["send-keys", k], check=True)
            time.sleep(0.05)  # Esc alone must not merge with the next key

    try:
        wait_for("the first screen", lambda: "NONAME.QLX" in status())
        keys("Escape", "c", "i")
        wait_for("Clone In", lambda: b"Clone In answered" in read(logs[0]))
        wait_for("the end of Clone In", lambda: status().startswith("NONAME.QLX"))
        time.sleep(0.3)
        keys("Escape", "f", "s", "Enter")
        saved = os.path.join(work, "NONAME.QLX")
        if wait_for("Save", lambda: len(read(saved)) == 1170):
            if read(saved) != read(radio_file):
                failures.append("Clone In then Save does not give the radio's memory")

        keys("Escape", "c", "r", "2", "o")
        if wait_for("Clone Out", lambda: len(read(stored)) == 1170):
            if read(stored) != read(radio_file):
                failures.append("Clone Out did not store the image in the radio")
        os.remove(stored)

        keys("Escape", "c", "r", "3", "i")
        if not wait_for("the error", lambda: "ERROR: CLONE error" in status()):
            print(screen())
        keys("Escape", "c", "r", "2", "o")
        if wait_for("the second Clone Out", lambda: len(read(stored)) == 1170):
            if read(stored) != read(radio_file):
                failures.append("the failed Clone In changed the image")
        keys("C-c")
    finally:
        subprocess.run(tmux + ["kill-server"], stderr=subprocess.DEVNULL)
        for proc in sims:
            proc.terminate()
            proc.wait(timeout=5)

for f in failures:
    print("FAIL:", f)
print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
sys.exit(1 if failures else 0)
