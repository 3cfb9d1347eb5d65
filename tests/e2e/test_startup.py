#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program in a real terminal: the start-up screen and its colours, every way out (Quit,
Ctrl+C, signals, a crash) gives the terminal back exactly as found, resizing, a stop and continue,
a missing start file, a hang-up, standard streams that are not a terminal, a terminal type that
cannot be used, and --help and --version."""
import argparse
import fcntl
import os
import select
import signal
import struct
import subprocess
import sys
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_screen import Checks, TmuxServer, wait_until  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("--binary", required=True)
parser.add_argument("--build-dir", required=True)
args = parser.parse_args()
binary = os.path.abspath(args.binary)

PRODUCT = "SW-7240(FOR MR-K830)"
checks = Checks()
check = checks.check
failures = checks.failures


def started(rows):
    return len(rows) >= 25 and rows[24].startswith("NONAME.QLX")


def signal_ending(sig):
    return lambda pane: os.kill(pane.program_pid(), sig)


def quit_from_the_menu(pane):
    # One key at a time: Esc and a letter typed together would be Alt with the letter.
    pane.keys("Escape")
    pane.wait_for(lambda rows: any("TOP MENU" in r for r in rows), "the menu bar")
    pane.keys("f")
    pane.wait_for(lambda rows: any("Quit" in r for r in rows), "the File menu")
    pane.keys("q")


# Each way out, with the exit status the shell must see (128 + n: ended by signal n).
ENDINGS = [
    ("Ctrl+C", lambda pane: pane.keys("C-c"), 0),
    ("Quit", quit_from_the_menu, 0),
    ("SIGTERM", signal_ending(signal.SIGTERM), 128 + signal.SIGTERM),
    ("SIGHUP", signal_ending(signal.SIGHUP), 128 + signal.SIGHUP),
    ("SIGINT from outside", signal_ending(signal.SIGINT), 128 + signal.SIGINT),
    ("SIGSEGV", signal_ending(signal.SIGSEGV), 128 + signal.SIGSEGV),
    ("SIGABRT", signal_ending(signal.SIGABRT), 128 + signal.SIGABRT),
]


def pane_gave_terminal_back(name, pane, expected_status):
    status = pane.exit_status()
    check(status == expected_status, "%s: exit status %r, expected %d" % (name, status, expected_status))
    if status is None:
        return
    check(pane.modes("before") == pane.modes("after"),
          "%s: terminal modes changed:\n  before %s\n  after  %s" % (
              name, pane.modes("before"), pane.modes("after")))
    check(pane.display("#{alternate_on}") == "0", name + ": still on the alternate screen")
    check(pane.display("#{cursor_flag}") == "1", name + ": cursor left hidden")


with TmuxServer() as server:
    # All panes start together: each start-up spends about a second calibrating.
    ending_panes = [(name, server.start(binary), end, status) for name, end, status in ENDINGS]
    resized = server.start(binary)
    stopped = server.start(binary)
    missing = server.start(binary, ["BOAT"])

    first = True
    for name, pane, end, status in ending_panes:
        rows = pane.wait_for(started, "the start-up screen")
        if first:
            first = False
            row = rows[24]
            check(row[:10] == "NONAME.QLX", "row 25 starts %r" % row[:10])
            check(row[58:78] == PRODUCT and len(row) == 78,
                  "the product string does not end in column 78: %r" % row)
            check(any("═" in r for r in rows[:24]) and any("║" in r for r in rows[:24]),
                  "box-drawing characters do not reach the terminal:\n" + "\n".join(rows))
            status_row = pane.cells()[24]
            check(all(c[1:] == (7, 0, False) for c in status_row if c[0] != " ") and
                  all(c[2] == 0 for c in status_row),
                  "row 25 is not grey on black: %r" % status_row)
        end(pane)
        pane_gave_terminal_back(name, pane, status)

    # A missing start file: its error, black on bright white, until the next key.
    rows = missing.wait_for(lambda rows: len(rows) >= 25 and "File not found" in rows[24],
                            "the error of a missing file")
    status_row = missing.cells()[24]
    error = "ERROR: File not found"
    check(rows[24].startswith(error) and all(c[1:] == (0, 15, False) for c in status_row[:len(error)]),
          "the error is not black on bright white: %r" % status_row[:len(error)])
    check(all(c[2] == 0 for c in status_row[len(error):]), "the rest of row 25 is not on black")
    missing.keys("F10")
    missing.wait_for(started, "the file name after the next key")
    missing.keys("C-c")
    pane_gave_terminal_back("after a missing file", missing, 0)

    # Too small: a notice; large enough again: the same screen as before.
    before = resized.wait_for(started, "the start-up screen")
    resized.resize(60, 20)
    notice = resized.wait_for(lambda rows: any("at least 80 x 25" in r for r in rows), "the notice")
    check(not any("NONAME" in r for r in notice), "the screen shows through the notice")
    resized.resize(80, 25)
    after = resized.wait_for(lambda rows: started(rows) and not any("80 x 25" in r for r in rows),
                             "the screen after enlarging")
    check(after == before, "the screen after enlarging differs:\n" + "\n".join(after))
    resized.keys("C-c")
    pane_gave_terminal_back("after resizing", resized, 0)

    # A stop from outside, and Ctrl+Z, give the terminal back while stopped; continuing takes
    # it again.
    before = stopped.wait_for(started, "the start-up screen")
    pid = stopped.program_pid()
    for n, (how, stop) in enumerate((("SIGTSTP", lambda: os.kill(pid, signal.SIGTSTP)),
                                     ("Ctrl+Z", lambda: stopped.keys("C-z"))), 1):
        stop()
        check(wait_until(lambda: os.path.exists(os.path.join(stopped.files, "stopped-%d" % n))),
              "%s did not stop the program" % how)
        check(stopped.modes("stopped-%d" % n) == stopped.modes("before"),
              "%s: the terminal modes are not the shell's:\n  before  %s\n  stopped %s" % (
                  how, stopped.modes("before"), stopped.modes("stopped-%d" % n)))
        check(stopped.display("#{alternate_on}") == "0", "%s: still on the alternate screen" % how)
        os.kill(pid, signal.SIGCONT)
        check(wait_until(lambda: stopped.display("#{alternate_on}") == "1"),
              "%s, continued: screen not taken" % how)
        again = stopped.wait_for(started, "the screen after continuing")
        check(again == before, "%s: the screen after continuing differs:\n" % how + "\n".join(again))
    stopped.keys("C-c")
    pane_gave_terminal_back("after a stop", stopped, 0)

# A terminal that goes away (its master closed) ends the program: no hang, no spin.
master, slave = os.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
proc = subprocess.Popen([binary], stdin=slave, stdout=slave, stderr=slave, env=env,
                        start_new_session=True)
os.close(slave)
seen = b""
deadline = time.monotonic() + 30
while b"NONAME.QLX" not in seen and time.monotonic() < deadline:
    ready, _, _ = select.select([master], [], [], 0.5)
    if ready:
        try:
            seen += os.read(master, 65536)
        except OSError:
            break
check(b"NONAME.QLX" in seen, "hang-up: the start-up screen never came")
os.close(master)
try:
    status = proc.wait(timeout=10)
    check(status == 128 + signal.SIGHUP, "hang-up: exit status %d, expected 129" % status)
except subprocess.TimeoutExpired:
    proc.kill()
    proc.wait()
    failures.append("hang-up: the program did not end")

# Not a terminal: one line on standard error, exit status 2, nothing drawn.
run = subprocess.run([binary], stdin=subprocess.DEVNULL, capture_output=True, text=True, env=env)
check(run.returncode == 2 and run.stdout == "" and run.stderr.count("\n") == 1
      and "standard input is not a terminal" in run.stderr,
      "stdin not a terminal: status %d, out %r, err %r" % (run.returncode, run.stdout, run.stderr))
master, slave = os.openpty()
run = subprocess.run([binary, "BOAT"], stdin=slave, capture_output=True, text=True, env=env)
os.close(slave)
os.close(master)
check(run.returncode == 2 and run.stdout == "" and run.stderr.count("\n") == 1
      and "standard output is not a terminal" in run.stderr,
      "stdout not a terminal: status %d, out %r, err %r" % (run.returncode, run.stdout, run.stderr))

# A terminal the program cannot use: exit status 2 and one line that says what to set.
for term in (None, "", "dumb", "no-such-terminal"):
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    bad = dict(env)
    bad.pop("TERM")
    if term is not None:
        bad["TERM"] = term
    run = subprocess.run([binary], stdin=slave, stdout=slave, stderr=subprocess.PIPE, text=True,
                         env=bad, timeout=30)
    os.close(slave)
    os.close(master)
    check(run.returncode == 2 and run.stderr.count("\n") == 1
          and "TERM=xterm-256color" in run.stderr and "terminal" in run.stderr,
          "TERM=%r: status %d, err %r" % (term, run.returncode, run.stderr))

for word, start in (("--help", "usage: sw7240"), ("--version", "sw7240 ")):
    run = subprocess.run([binary, word], stdin=subprocess.DEVNULL, capture_output=True, text=True)
    check(run.returncode == 0 and run.stdout.lower().startswith(start) and run.stderr == "",
          "%s: status %d, out %r, err %r" % (word, run.returncode, run.stdout[:80], run.stderr))

sys.exit(checks.report())
