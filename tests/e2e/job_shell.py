#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs a program as an interactive shell runs a job, for the end-to-end tests.

usage: job_shell.py FOLDER PROGRAM [ARG ...]

The program gets a process group of its own in the terminal's foreground, as under a shell
with job control (so that a stop really stops it). The terminal modes are written to
FOLDER/before before it starts, FOLDER/stopped-N each time it stops (the job is then put
straight back in the foreground, ready for SIGCONT), FOLDER/after when it has ended, and its
exit status (128 + n when signal n ended it) to FOLDER/status, last; its process id goes to
FOLDER/pid.
"""
import os
import signal
import subprocess
import sys

folder, program = sys.argv[1], sys.argv[2:]


def modes(name):
    # Written whole under another name first: the test may be waiting for the file.
    path = os.path.join(folder, name)
    with open(path + ".tmp", "w") as f:
        subprocess.run(["stty", "-g"], stdout=f)
    os.rename(path + ".tmp", path)


signal.signal(signal.SIGTTOU, signal.SIG_IGN)
modes("before")
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(0, os.getpgrp())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execv(program[0], program)
# Both sides set the group, as shells do: whichever runs first wins, and once the child has
# run exec the parent's call fails harmlessly (EACCES).
try:
    os.setpgid(pid, pid)
except OSError:
    pass
os.tcsetpgrp(0, pid)
with open(os.path.join(folder, "pid.tmp"), "w") as f:
    f.write("%d\n" % pid)
os.rename(os.path.join(folder, "pid.tmp"), os.path.join(folder, "pid"))
stops = 0
while True:
    _, status = os.waitpid(pid, os.WUNTRACED)
    if os.WIFSTOPPED(status):
        stops += 1
        modes("stopped-%d" % stops)
        os.tcsetpgrp(0, pid)
        continue
    break
os.tcsetpgrp(0, os.getpgrp())
modes("after")
code = 128 + os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)
with open(os.path.join(folder, "status.tmp"), "w") as f:
    f.write("%d\n" % code)
os.rename(os.path.join(folder, "status.tmp"), os.path.join(folder, "status"))
