#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The libraries that only some actions use (libcups, libxlsxwriter, libzip, expat) are opened
by the program when an action needs them: with all of them unusable (each hidden behind an
empty file in a mount namespace of the test's own) every other action works as before, and an
action that needs one fails with a line that names the Debian package to install. Needs root
and unshare(1)."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from optional import need_commands, skip  # noqa: E402
from print_session import SOURCE, print_current, quit_program, start_program  # noqa: E402
from tmux_screen import Checks, TmuxServer, program_arguments  # noqa: E402

_, binary = program_arguments(argparse.ArgumentParser())
if os.geteuid() != 0 or not shutil.which("unshare"):
    skip("needs root and unshare (util-linux) for a mount namespace")
need_commands({"tmux": "tmux"})

checks = Checks()
check = checks.check


def library_paths():
    """The files the program would open: the SONAMEs it names, as the dynamic loader finds
    them."""
    with open(binary, "rb") as f:
        data = f.read()
    names = sorted({m.decode() for m in re.findall(
        rb"lib(?:cups|xlsxwriter|zip|expat)\.so\.[0-9]+", data)})
    found = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True).stdout
    paths = {}
    for name in names:
        m = re.search(r"^\s*%s \([^)]*\) => (\S+)$" % re.escape(name), found, re.M)
        if m:
            paths[name.split(".so")[0]] = (name, os.path.realpath(m.group(1)))
    return paths


def hidden(libraries, command):
    """The shell command run with those libraries' files covered by an empty one."""
    mounts = "".join("mount --bind /dev/null '%s' && " % libraries[name][1] for name in libraries)
    return ["unshare", "-m", "sh", "-c", mounts + command]


def run(libraries, *words, cwd):
    command = " ".join("'%s'" % w for w in (binary,) + words)
    return subprocess.run(hidden(libraries, command), capture_output=True, text=True, cwd=cwd,
                          timeout=60)


paths = library_paths()
check(set(paths) == {"libcups", "libxlsxwriter", "libzip", "libexpat"},
      "the program names the four libraries it opens: %s" % sorted(paths))
# A chroot whose root is no mount point cannot make its mounts private to a namespace; that
# is this machine's limit, said at once, not a failure of the program found 30 s later.
probe = subprocess.run(hidden(paths, "true"), capture_output=True, text=True, timeout=60)
if probe.returncode != 0:
    skip("cannot cover a library in a mount namespace here: %s" % probe.stderr.strip())

with tempfile.TemporaryDirectory() as work:
    os.chmod(work, 0o755)
    shutil.copy(os.path.join(SOURCE, "tools/demo_radio.qlx"), os.path.join(work, "BOAT.QLX"))
    check(run({}, "--export", "BOAT.QLX", "--xlsx", "BOAT.XLSX", cwd=work).returncode == 0,
          "a workbook to read")

    # Every action that needs none of them: the same output with all four hidden.
    for words in (["--version"], ["--check", "BOAT.QLX"], ["--show", "BOAT.QLX"],
                  ["--export", "BOAT.QLX"], ["--diff", "BOAT.QLX", "BOAT.QLX"]):
        plain = run({}, *words, cwd=work)
        without = run(paths, *words, cwd=work)
        check(without.returncode == plain.returncode and without.stdout == plain.stdout
              and without.stderr == plain.stderr,
              "%s without the libraries: exit %d, %r" % (" ".join(words), without.returncode,
                                                         without.stderr[:200]))

    # The actions that need one say which package to install, and change nothing.
    shutil.copy(os.path.join(work, "BOAT.QLX"), os.path.join(work, "COPY.QLX"))
    for library, words in (("libxlsxwriter", ["--export", "BOAT.QLX", "--xlsx", "NEW.XLSX"]),
                           ("libzip", ["--import", "BOAT.XLSX", "--into", "COPY.QLX"]),
                           ("libexpat", ["--import", "BOAT.XLSX", "--into", "COPY.QLX"])):
        result = run({library: paths[library]}, *words, cwd=work)
        check(result.returncode != 0 and "needs the Debian package" in result.stderr
              and paths[library][0] in result.stderr,
              "%s hidden, %s: exit %d, %r" % (library, words[0], result.returncode,
                                              result.stderr))
    check(not os.path.exists(os.path.join(work, "NEW.XLSX")), "no workbook written")
    with open(os.path.join(work, "BOAT.QLX"), "rb") as a, \
            open(os.path.join(work, "COPY.QLX"), "rb") as b:
        check(a.read() == b.read(), "the file imported into is unchanged")

    # Print > Current to a CUPS queue without libcups: the status line says what to install,
    # and so does a line on standard error once the program has ended.
    with TmuxServer() as tmux:
        errors = os.path.join(work, "stderr.txt")
        command = "exec '%s' BOAT 2>'%s'" % (binary, errors)
        pane = start_program(tmux, work, dict(SW7240_PRINTER="PDF", HOME=work), "/usr/bin/env",
                             hidden({"libcups": paths["libcups"]}, command))
        _, row = print_current(pane, timeout=10)
        check(row.startswith("ERROR: Device unavailable; install libcups"), "status line: " + row)
        quit_program(pane, check)
        with open(errors) as f:
            said = f.read()
        check("printing to CUPS needs the Debian package libcups" in said, "stderr: %r" % said)

sys.exit(checks.report())
