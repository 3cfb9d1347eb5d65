#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The program inside tmux and GNU screen with their default settings, keys typed into the
multiplexer's own terminal as a user types them: both hold a lone Esc back (tmux's escape-time
is 500 ms, screen's maptimeout 300 ms) and pass it on together with the next key, so Esc then F
at any pace opens File; Alt+F, which emulators send as the same two bytes, does too."""
import argparse
import os
import pty
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import fcntl
import termios

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from optional import skip  # noqa: E402
from tmux_screen import Checks, TmuxServer, read_pid, waiting_for_key  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("--binary", required=True)
parser.add_argument("--build-dir", required=True)
args = parser.parse_args()
binary = os.path.abspath(args.binary)

for tool in ("tmux", "screen"):
    if not shutil.which(tool):
        skip("%s is not installed (Debian package %s)" % (tool, tool))

checks = Checks()
check = checks.check
failures = checks.failures


class Client:
    """A multiplexer's client on a pseudo-terminal of 80 x 25 of our own: what is written to it
    is typed, what it draws is read and thrown away."""

    def __init__(self, command, env, rows=25):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, 80, 0, 0))
            os.execvpe(command[0], command, env)
        self.done = False
        self.reader = threading.Thread(target=self._drain, daemon=True)
        self.reader.start()

    def _drain(self):
        while not self.done:
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if ready:
                try:
                    if not os.read(self.fd, 65536):
                        return
                except OSError:
                    return

    def type(self, data):
        os.write(self.fd, data)

    def close(self):
        self.done = True
        self.reader.join()
        try:
            os.kill(self.pid, 15)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def wait_for(rows_now, pid, predicate, what, timeout=20.0):
    """The screen rows once predicate holds and the program waits for a key."""
    deadline = time.monotonic() + timeout
    rows = []
    while time.monotonic() < deadline:
        rows = rows_now()
        if predicate(rows) and waiting_for_key(pid, unseen=False):
            return rows
        time.sleep(0.05)
    raise AssertionError("timed out waiting for %s; the screen shows:\n%s" % (what, "\n".join(rows)))


def table(rows):
    return any("MEMORY" in r for r in rows) and not any("TOP MENU" in r for r in rows)


def file_menu(rows):
    return any("Load" in r for r in rows) and any("Quit" in r for r in rows)


def esc_then_f(client, rows_now, pid, name):
    """Esc then F at the paces of the issue's user, and as Alt+F; each opens File."""
    for gap in (0.15, 0.3, 0.45, None):
        what = "%s: Esc then F %s" % (name, "as Alt+F" if gap is None else "%d ms apart" % (gap * 1000))
        if gap is None:
            client.type(b"\x1bf")
        else:
            client.type(b"\x1b")
            time.sleep(gap)
            client.type(b"f")
        try:
            wait_for(rows_now, pid, file_menu, what, timeout=5.0)
            passed_one = True
        except AssertionError as e:
            passed_one = False
            failures.append(str(e))
        if passed_one:
            check(True, what)
        # Back to the table: Esc closes the pull-down, Esc the bar (each alone, after a wait).
        for _ in range(2):
            client.type(b"\x1b")
            time.sleep(0.7)
        wait_for(rows_now, pid, table, name + ": back to the table")


work = tempfile.mkdtemp(prefix="sw7240-mux-")
try:
    env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
    env.pop("TMUX", None)
    env.pop("STY", None)
    env.setdefault("SW7240_STATE", os.path.join(work, "state"))
    pidfile = os.path.join(work, "pid")
    start = "echo $$ > %s; exec %s" % (pidfile, binary)

    # tmux, default settings (no configuration file): the client attached on our terminal.
    with TmuxServer() as server:
        pane = server.start(binary)
        pid = pane.program_pid()
        pane.wait_for(table, "the first table")
        # tmux keeps a row for its status line: one more for a window of 80 x 25.
        client = Client(["tmux", "-L", server.socket, "-f", "/dev/null", "attach", "-t", pane.name],
                        server.env, rows=26)
        try:
            time.sleep(0.5)
            esc_then_f(client, pane.rows, pid, "tmux")
        finally:
            client.close()
        # Two keys sent by tmux at once.
        pane.keys("Escape", "f")
        try:
            pane.wait_for(file_menu, "send-keys Escape f", timeout=5.0)
            check(True, "")
        except AssertionError as e:
            failures.append(str(e))
        pane.keys("C-c")

    # GNU screen, default settings.
    screendir = os.path.join(work, "screens")
    os.mkdir(screendir, 0o700)
    env["SCREENDIR"] = screendir
    session = "sw7240-%d" % os.getpid()
    copy = os.path.join(work, "hardcopy")

    def screen_rows():
        if os.path.exists(copy):
            os.unlink(copy)
        subprocess.run(["screen", "-S", session, "-X", "hardcopy", copy], env=env,
                       capture_output=True)
        deadline = time.monotonic() + 2.0
        while not os.path.exists(copy) and time.monotonic() < deadline:
            time.sleep(0.02)
        time.sleep(0.05)
        try:
            with open(copy, encoding="utf-8", errors="replace") as f:
                return f.read().split("\n")
        except OSError:
            return []

    client = Client(["screen", "-c", "/dev/null", "-S", session, "sh", "-c", start], env)
    try:
        pid = read_pid(pidfile)
        if pid is None:
            raise AssertionError("the program never started")
        wait_for(screen_rows, pid, table, "the first table in screen")
        esc_then_f(client, screen_rows, pid, "screen")
        client.type(b"\x03")
    finally:
        client.close()
        subprocess.run(["screen", "-S", session, "-X", "quit"], env=env, capture_output=True)
finally:
    shutil.rmtree(work, ignore_errors=True)

sys.exit(checks.report())
