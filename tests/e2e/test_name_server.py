#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Print servers and network serial lines named by a host name when the name server fails: the
real program, in a mount namespace of the test's own whose /etc/resolv.conf names a name server
on a loopback address, one that the test holds and never answers, or one where nothing
listens. The print scheduler is the test's own, reached by TCP through delaying_proxy.py.

Print > Current (in tmux): a name whose lookup never ends gives "Device timeout" within 11 s of
the key, saying so after the error's text; Esc gives the print up within half a second and
Ctrl+C ends the program at once. A name server that refuses gives "Device unavailable" at once.
localhost (from /etc/hosts, where the test makes sure of it) prints with the silent name server
as it does without it.
--clone-in on tcp://NAME:PORT: the connect's bound of 5 s, or "name not found" at once.
Prints the times."""
import argparse
import os
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cups_server import CupsServer, missing  # noqa: E402
from delaying_proxy import DelayingProxy  # noqa: E402
from optional import need_commands, skip, skip_part  # noqa: E402
from print_session import (print_current, print_folder, quit_program,  # noqa: E402
                           stalled_print, start_program)
from tmux_screen import Checks, TmuxServer, program_arguments, wait_until  # noqa: E402

_, binary = program_arguments(argparse.ArgumentParser())
why = missing()
if why:
    skip(why)
need_commands({"tmux": "tmux", "unshare": "util-linux"})

NAME = "printhost.test"  # a name no name server knows (RFC 2606)
checks = Checks()
check = checks.check


def name_servers():
    """The silent name server, a socket that takes the questions and never reads them, and
    the address of a refusing one, where nothing listens: loopback addresses that another run
    of this test does not hold."""
    for block in range(1, 255):
        silent, refusing = "127.83.%d.1" % block, "127.83.%d.2" % block
        held = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        free = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            held.bind((silent, 53))
            free.bind((refusing, 53))
            return held, silent, refusing
        except OSError as e:
            held.close()
            problem = e
        finally:
            free.close()
    skip("cannot hold port 53 of a loopback address for a name server: %s" % problem)


held, SILENT, REFUSING = name_servers()


def resolv_conf(folder, server):
    """A resolv.conf naming only `server`, whose resolver waits far longer than the print may."""
    path = os.path.join(folder, "resolv-%s.conf" % server)
    with open(path, "w") as f:
        f.write("nameserver %s\noptions timeout:30 attempts:3\n" % server)
    return path


def hosts_file(folder):
    """The machine's /etc/hosts with localhost in it for certain, so that localhost never needs
    the name server; None on a machine with no /etc/hosts to mount it over."""
    if not os.path.isfile("/etc/hosts"):
        return None
    path = os.path.join(folder, "hosts")
    with open("/etc/hosts") as f:
        text = f.read()
    with open(path, "w") as f:
        f.write(text + "\n127.0.0.1 localhost\n::1 localhost\n")
    return path


HOSTS = None


def in_namespace(resolv, command):
    mounts = "mount --bind '%s' /etc/resolv.conf && " % resolv
    if HOSTS:
        mounts += "mount --bind '%s' /etc/hosts && " % HOSTS
    return ["unshare", "-m", "sh", "-c", mounts + command]


with tempfile.TemporaryDirectory() as work, TmuxServer() as tmux:
    print_folder(work)
    quiet, refusing = resolv_conf(work, SILENT), resolv_conf(work, REFUSING)
    HOSTS = hosts_file(work)
    # A chroot whose root is no mount point cannot make its mounts private to a namespace.
    probe = subprocess.run(in_namespace(quiet, "true"), capture_output=True, text=True,
                           timeout=30)
    if probe.returncode != 0:
        skip("cannot mount a resolv.conf in a mount namespace here: %s" % probe.stderr.strip())

    queues = {"PDF": ("A4", "18 36 577 806", "18 36 594 756")}
    with CupsServer(os.path.join(work, "cups"), queues) as server, \
            DelayingProxy(server.socket) as proxy:
        check(server.answers(), "the scheduler runs")
        port = proxy.address.rsplit(":", 1)[1]

        def start(resolv, host):
            env = dict(CUPS_SERVER="%s:%s" % (host, port), HOME=os.path.join(work, "home"),
                       SW7240_PRINTER="PDF")
            return start_program(tmux, work, env, "/usr/bin/env",
                                 in_namespace(resolv, "exec '%s' BOAT" % binary))

        # localhost comes from /etc/hosts: the silent name server is never asked.
        printed = 0
        if HOSTS:
            pane = start(quiet, "localhost")
            took, row = print_current(pane)
            check(row.startswith("BOAT.QLX"), "localhost: printed: %s" % row)
            printed = 1
            check(wait_until(lambda: len(server.jobs("PDF", "all")) == printed, 30),
                  "localhost: one job")
            print("localhost, silent name server: printed in %.2f s" % took)
            quit_program(pane, check)
        else:
            skip_part("localhost beside a silent name server: no /etc/hosts here to name it")

        # A name server that refuses: the name is not found, at once.
        pane = start(refusing, NAME)
        took, row = print_current(pane)
        check(row.startswith("ERROR: Device unavailable; name not found: " + NAME),
              "refusing name server: %s" % row)
        check(took < 5, "refusing name server: told in %.1f s" % took)
        print("refusing name server: Device unavailable after %.2f s" % took)
        quit_program(pane, check)

        # A name server that never answers: bounded as a connection that never comes.
        pane = start(quiet, NAME)
        esc, bound, ctrl_c, row = stalled_print(pane, check)
        check(esc < 0.5, "Esc gives the print up within 0.5 s (%.2f s)" % esc)
        check(row.startswith("ERROR: Device timeout; name server silent: " + NAME)
              and bound < 11, "Device timeout within 11 s (%.1f s): %s" % (bound, row))
        print("silent name server: Esc %.2f s, Device timeout %.1f s, Ctrl+C %.2f s"
              % (esc, bound, ctrl_c))
        check(len(server.jobs("PDF", "all")) == printed, "no job from the prints that failed")

    # A clone over a network line: its lookup is bounded by the connect's 5 s.
    new = os.path.join(work, "NEW.QLX")
    for resolv, said, within in (
            (quiet, "no answer from the name server within 5 s (time-out)", 6.5),
            (refusing, "name not found", 2)):
        command = "exec '%s' --clone-in '%s' --port tcp://%s:4000" % (binary, new, NAME)
        began = time.monotonic()
        done = subprocess.run(in_namespace(resolv, command), capture_output=True, text=True,
                              timeout=60)
        took = time.monotonic() - began
        message = "cannot find the host %s: %s" % (NAME, said)
        check(done.returncode == 1 and message in done.stderr and took < within,
              "--clone-in: exit %d after %.1f s: %r" % (done.returncode, took, done.stderr))
        print("--clone-in, %s: failed after %.2f s" % (said, took))
    check(not os.path.exists(new), "no clone data file written")

sys.exit(checks.report())
