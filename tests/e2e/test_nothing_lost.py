#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Nothing lost, on the real program in tmux at 80 x 25.

An edit that was not saved is kept as a recovery copy, byte for byte the clone data file a Save
of the same edit writes, however the program ends: Quit, Ctrl+C, the terminal closed, SIGTERM,
SIGSEGV; one line on standard error names it. Nothing is kept when nothing was edited, when the
edit was undone or saved; an edit that a Clone In replaces is kept before it goes. A state
folder that is a file, cannot be made, is a symbolic link, is read-only or full keeps nothing
and says why, and the program ends as always. Two programs ending at once keep a copy each.
Every Clone In and Clone Out on the screen goes into the history, which --history lists. Every
signal whose default ends a process keeps the copy, and a crash with a folder that cannot be
used says what Ctrl+C says. 200 copies dated in the future do not push out the copy an edit and
Quit name. A Save keeps the file's owner, mode, ACL (setfacl, getfacl) and extended attributes
(setfattr, getfattr); when another program saved the file in the meantime, what it held goes
into the history first. Ctrl+C during a Clone In on the screen ends the program at once; during
a Clone Out, Ctrl+C, SIGTERM and SIGHUP let the radio be written to the end ("Clone Out
finishing"), then end the program as they would have."""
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
KEPT_LINE = "sw7240: the unsaved changes are kept in "

checks = Checks()
check, failures = checks.check, checks.failures


def start(server, folder, state, extra_env=None, run_as=None):
    """The program on BOAT.QLX in folder, keeping what it keeps in state."""
    env = {"SW7240_STATE": state}
    env.update(extra_env or {})
    program, words = (binary, ["BOAT"]) if run_as is None else (run_as[0], run_as[1:] + [binary, "BOAT"])
    pane = server.start(program, words, cwd=folder, env=env)
    pane.wait_for(status_row("BOAT.QLX"), "the start-up screen with BOAT.QLX")
    return pane


def edit(pane):
    """LOCK-OUT of channel 0 toggled: the same edit every time."""
    press(pane, "Right", lambda rows: True, "the cursor on LOCK-OUT")
    return press(pane, "Space", lambda rows: True, "the edit")


def quit_program(pane):
    open_menu(pane, "f", " Quit ")
    pane.keys("q")


def copies(state):
    try:
        return sorted(n for n in os.listdir(state) if n.endswith(".QLX"))
    except OSError:
        return []


def said(pane):
    """What the program wrote after it gave the terminal back: its lines on the pane, each
    joined again where the pane wrapped it."""
    rows = pane.server.tmux("capture-pane", "-p", "-J", "-t", pane.name).stdout.split("\n")
    return [r.rstrip() for r in rows if r.startswith("sw7240:")]


def ended(pane, name, status):
    got = pane.exit_status(timeout=20)
    check(got == status, "%s: exit status %r, expected %d" % (name, got, status))
    if got is not None:
        check(pane.modes("before") == pane.modes("after"), name + ": terminal modes not given back")


def new_folder(parent, name):
    path = os.path.join(parent, name)
    os.mkdir(path)
    shutil.copy(BOAT, os.path.join(path, "BOAT.QLX"))
    return path


def expected_edit(server, work):
    """The clone data file a Save of the edit writes."""
    folder = new_folder(work, "expected")
    state = os.path.join(folder, "state")
    pane = start(server, folder, state)
    edit(pane)
    open_menu(pane, "f", " Save ")
    press(pane, "s", shows("FILE: BOAT.QLX"), "the Save dialog")
    pane.keys("Enter")
    boat = os.path.join(folder, "BOAT.QLX")
    pane.wait_for(lambda rows: read(boat) != read(BOAT) and "Saving" not in rows[24], "the Save")
    quit_program(pane)
    ended(pane, "saved, then Quit", 0)
    check(copies(state) == [], "a saved edit left a recovery copy: %r" % copies(state))
    return read(boat)


def every_way_out(server, work, expected):
    def close_terminal(pane):
        pane.server.tmux("kill-session", "-t", pane.name)

    # The terminal closed ends with SIGHUP; its status goes with the job's shell.
    ways = [
        ("Quit", quit_program, 0, True),
        ("Ctrl+C", lambda pane: pane.keys("C-c"), 0, True),
        ("SIGTERM", lambda pane: os.kill(pane.program_pid(), signal.SIGTERM), 128 + signal.SIGTERM, True),
        ("SIGSEGV", lambda pane: os.kill(pane.program_pid(), signal.SIGSEGV), 128 + signal.SIGSEGV, True),
        ("the terminal closed", close_terminal, 128 + signal.SIGHUP, False),
    ]
    for name, way_out, status, visible in ways:
        folder = new_folder(work, name.replace(" ", "-").replace("+", ""))
        state = os.path.join(folder, "state")
        pane = start(server, folder, state)
        edit(pane)
        way_out(pane)
        if visible:
            ended(pane, name, status)
            lines = said(pane)
            check(len(lines) == 1 and lines[0].startswith(KEPT_LINE),
                  "%s: standard error says %r" % (name, lines))
        else:
            # The job's shell goes with the terminal: the process is simply gone.
            pid = pane.program_pid()
            check(wait_until(lambda: not os.path.exists("/proc/%d" % pid)), name + ": the program stays")
        kept = copies(state)
        check(len(kept) == 1 and "_recovery_BOAT.QLX_" in kept[0], "%s: the state folder holds %r" % (name, kept))
        if kept:
            check(read(os.path.join(state, kept[0])) == expected,
                  "%s: the recovery copy is not the edited image" % name)
            if visible and said(pane):
                check(said(pane)[0].replace(KEPT_LINE, "").strip() == os.path.join(state, kept[0]),
                      "%s: the line names %r" % (name, said(pane)[0]))


# Every signal whose default ends a process: the requests to end and the limits reached end
# the program through its own end, the crashes through their handler; each keeps the copy.
SIGNALS = ["SIGUSR1", "SIGUSR2", "SIGALRM", "SIGVTALRM", "SIGPROF", "SIGPWR", "SIGSTKFLT",
           "SIGXCPU", "SIGXFSZ", "SIGTRAP", "SIGBUS"]


def every_signal(server, work, expected):
    """All at once, each program in a folder of its own: they take a second together."""
    runs = []
    for name in SIGNALS:
        folder = new_folder(work, name)
        state = os.path.join(folder, "state")
        runs.append((name, state, start(server, folder, state)))
    for _, _, pane in runs:
        edit(pane)
    for name, _, pane in runs:
        os.kill(pane.program_pid(), getattr(signal, name))
    for name, state, pane in runs:
        ended(pane, name, 128 + getattr(signal, name))
        kept = copies(state)
        check(len(kept) == 1 and read(os.path.join(state, kept[0])) == expected,
              "%s: the state folder holds %r" % (name, kept))
        check(said(pane) == [KEPT_LINE + os.path.join(state, kept[0]) if kept else None],
              "%s: standard error says %r" % (name, said(pane)))


def future_dated_history(server, work):
    """200 copies dated in the future by a clock that was ahead: an edit and Quit still keep
    the copy that the line names, and --history lists it first."""
    folder = new_folder(work, "future")
    state = os.path.join(folder, "state")
    os.mkdir(state, 0o700)
    for i in range(200):
        with open(os.path.join(state, "20990101T000000Z_recovery_A.QLX_OFF_%d.QLX" % (i + 1)), "w") as f:
            f.write("x")
    pane = start(server, folder, state)
    edit(pane)
    quit_program(pane)
    ended(pane, "200 copies from the future", 0)
    lines = said(pane)
    named = lines[0][len(KEPT_LINE):] if len(lines) == 1 and lines[0].startswith(KEPT_LINE) else ""
    check(named and os.path.exists(named), "200 copies from the future: %r names no copy" % lines)
    check(len(copies(state)) == 200, "200 copies from the future: the folder holds %d" % len(copies(state)))
    listed = subprocess.run([binary, "--history"], env=dict(os.environ, SW7240_STATE=state),
                            capture_output=True, text=True)
    rows = listed.stdout.splitlines()
    check(listed.returncode == 0 and len(rows) == 201 and bool(named) and rows[1].endswith(named),
          "200 copies from the future: --history lists %r first" % rows[1:2])


def nothing_to_keep(server, work):
    """Nothing edited, an edit undone: no copy, nothing said."""
    for name, keys in (("nothing edited", []), ("an edit undone", ["Right", "Space", "Space"])):
        folder = new_folder(work, name.replace(" ", "-"))
        state = os.path.join(folder, "state")
        pane = start(server, folder, state)
        for key in keys:
            press(pane, key, lambda rows: True, key)
        pane.keys("C-c")
        ended(pane, name, 0)
        check(copies(state) == [], "%s: the state folder holds %r" % (name, copies(state)))
        check(said(pane) == [], "%s: standard error says %r" % (name, said(pane)))


def bad_folders(server, work, disk):
    """Folders that cannot keep a copy: the program ends as always and says why, once."""
    folder = new_folder(work, "bad")
    a_file = os.path.join(folder, "a-file")
    with open(a_file, "w") as f:
        f.write("x")
    elsewhere = os.path.join(folder, "elsewhere")
    os.mkdir(elsewhere)
    link = os.path.join(folder, "link")
    os.symlink(elsewhere, link)
    cases = [
        ("a file", a_file, "is not a folder"),
        ("cannot be made", os.path.join(a_file, "state"), "cannot make the state folder"),
        ("a symbolic link", link, "is a symbolic link"),
    ]
    if disk:
        read_only = os.path.join(disk, "read-only")
        full = os.path.join(disk, "full")
        cases += [("read-only", read_only, "Read-only file system"),
                  ("full", full, "No space left on device")]
    open_to_all = os.path.join(folder, "open-to-all")
    os.mkdir(open_to_all)
    os.chmod(open_to_all, 0o777)
    cases.append(("writable by all", open_to_all, "can be written by others (mode 0777)"))
    if os.geteuid() == 0:
        theirs = os.path.join(folder, "theirs")
        os.mkdir(theirs, 0o700)
        os.chown(theirs, 65534, 65534)
        cases.append(("another user's", theirs, "belongs to nobody"))
    else:
        print("skipped another user's state folder: not root")
    # A crash says what Ctrl+C says.
    ends = [("Quit", quit_program, 0),
            ("SIGSEGV", lambda pane: os.kill(pane.program_pid(), signal.SIGSEGV), 128 + signal.SIGSEGV)]
    for name, state, reason in cases:
        for end, way_out, status in ends if name in ("a file", "writable by all") else ends[:1]:
            pane = start(server, folder, state)
            edit(pane)
            way_out(pane)
            ended(pane, "a state folder that is %s, %s" % (name, end), status)
            lines = said(pane)
            check(len(lines) == 1 and lines[0].startswith("sw7240: the unsaved changes could not be kept: ")
                  and reason in lines[0], "a state folder that is %s, %s: standard error says %r"
                  % (name, end, lines))
    check(os.listdir(open_to_all) == [], "a copy went into a folder others can write")
    check(os.listdir(elsewhere) == [], "a copy went through the symbolic link: %r" % os.listdir(elsewhere))
    check(read(a_file) == b"x", "the file named as the state folder was changed")


def two_at_once(server, work, expected):
    folder = new_folder(work, "two")
    state = os.path.join(folder, "state")
    panes = [start(server, folder, state) for _ in range(2)]
    for pane in panes:
        edit(pane)
    pids = [pane.program_pid() for pane in panes]
    for pid in pids:
        os.kill(pid, signal.SIGTERM)
    for pane in panes:
        ended(pane, "two programs at once", 128 + signal.SIGTERM)
    kept = copies(state)
    check(len(kept) == 2, "two programs at once kept %r" % kept)
    check(all(read(os.path.join(state, k)) == expected for k in kept), "two programs: a copy differs")
    named = sorted(said(pane)[0] for pane in panes if said(pane))
    check(len(named) == 2 and named[0] != named[1], "two programs named %r" % named)


def history_of_the_screen(server, work, expected):
    """Clone In and Clone Out on the screen go into the history, with the port and DSC ID;
    the edit that the Clone In replaced is kept too; the memory read from the radio counts
    as kept."""
    folder = new_folder(work, "history")
    state = os.path.join(folder, "state")
    radio = Simulator(simulator, "--speed", "0", "--load", BOAT)
    written = os.path.join(folder, "RADIO2.QLX")
    second = Simulator(simulator, "--speed", "0", "--save", written)
    try:
        pane = start(server, folder, state, {"SW7240_COM1": radio.device, "SW7240_COM2": second.device})
        edit(pane)
        open_menu(pane, "c", " Clone In ")
        pane.keys("i")
        pane.wait_for(lambda rows: "Receiving" not in rows[24] and not rows[24].startswith("ERROR"),
                      "the Clone In")
        open_menu(pane, "c", " Clone In ")
        press(pane, "r", shows("RS-232C Port"), "the port box")
        press(pane, "2", lambda rows: not any("RS-232C Port" in r for r in rows), "port 2 chosen")
        pane.keys("o")
        check(wait_until(lambda: read(written) == read(BOAT)), "Clone Out: the second radio holds %d bytes"
              % len(read(written)))
        pane.wait_for(lambda rows: "Sending" not in rows[24], "the Clone Out")
        pane.keys("C-c")
        ended(pane, "Clone In and Out", 0)
        kept = copies(state)
        kinds = {k.split("_")[1]: k for k in kept}
        dev1 = radio.device.replace("/dev/", "").replace("/", "-")
        dev2 = second.device.replace("/dev/", "").replace("/", "-")
        # The edit that the Clone In replaced is kept first, and said where.
        check(len(kept) == 3 and "_recovery_BOAT.QLX_0123456789_" in kinds.get("recovery", "")
              and "_from-radio_%s_0123456789_" % dev1 in kinds.get("from-radio", "")
              and "_to-radio_%s_0123456789_" % dev2 in kinds.get("to-radio", ""),
              "the history holds %r" % kept)
        check(said(pane) == ["sw7240: the unsaved changes that the Clone In replaced are kept in "
                             + os.path.join(state, kinds.get("recovery", "?"))],
              "after a Clone In the program says %r" % said(pane))
        check(read(os.path.join(state, kinds.get("recovery", "?"))) == expected,
              "the edit that the Clone In replaced differs")
        check(all(read(os.path.join(state, kinds.get(k, "?"))) == read(BOAT) for k in ("from-radio", "to-radio")),
              "a history copy differs")
        listed = subprocess.run([binary, "--history"], env=dict(os.environ, SW7240_STATE=state),
                                capture_output=True, text=True)
        lines = listed.stdout.splitlines()
        check(listed.returncode == 0 and len(lines) == 4 and lines[0].startswith("TIME")
              and " to-radio " in lines[1] and " from-radio " in lines[2] and " recovery " in lines[3]
              and lines[2].endswith(os.path.join(state, kinds.get("from-radio", "?"))),
              "--history printed %r" % listed.stdout)
    finally:
        radio.stop()
        second.stop()


def tool_output(*words):
    return subprocess.run(list(words), capture_output=True, text=True).stdout


def save_keeps_the_file(server, work, expected):
    folder = new_folder(work, "save")
    state = os.path.join(folder, "state")
    boat = os.path.join(folder, "BOAT.QLX")
    os.chmod(boat, 0o640)
    if os.geteuid() == 0:
        os.chown(boat, 65534, 65534)
    acl = shutil.which("setfacl") is not None
    attributes = shutil.which("setfattr") is not None
    if acl:
        subprocess.run(["setfacl", "-m", "u:daemon:rw-", boat], check=True)
    if attributes:
        subprocess.run(["setfattr", "-n", "user.vessel", "-v", "Albatross", boat], check=True)
    if not (acl and attributes):
        skip_part("the ACL and the extended attributes: needs setfacl (acl) and setfattr (attr)")
    before = (os.stat(boat), tool_output("getfacl", "-n", boat) if acl else "",
              tool_output("getfattr", "-d", boat) if attributes else "")
    pane = start(server, folder, state)
    edit(pane)
    # Another program saves the file in place meanwhile (owner and attributes stay).
    theirs = read(os.path.join(source, "tests/tables/pattern.qlx"))
    with open(boat, "r+b") as f:
        f.write(theirs)
        f.truncate()
    open_menu(pane, "f", " Save ")
    press(pane, "s", shows("FILE: BOAT.QLX"), "the Save dialog")
    pane.keys("Enter")
    pane.wait_for(lambda rows: read(boat) == expected and "Saving" not in rows[24], "the Save")
    after = (os.stat(boat), tool_output("getfacl", "-n", boat) if acl else "",
             tool_output("getfattr", "-d", boat) if attributes else "")
    check(before[0].st_ino != after[0].st_ino, "Save: the file was written in place")
    check((after[0].st_uid, after[0].st_gid, after[0].st_mode) ==
          (before[0].st_uid, before[0].st_gid, before[0].st_mode),
          "Save: owner, group or mode changed: %r -> %r" % (before[0], after[0]))
    check(after[1] == before[1], "Save: the ACL changed:\n%s\n->\n%s" % (before[1], after[1]))
    check(after[2] == before[2], "Save: the extended attributes changed: %r -> %r" % (before[2], after[2]))
    kept = copies(state)
    check(len(kept) == 1 and "_replaced_BOAT.QLX_" in kept[0], "Save over a changed file kept %r" % kept)
    if kept:
        check(read(os.path.join(state, kept[0])) == theirs, "the replaced file's copy differs")
    quit_program(pane)
    ended(pane, "Save over a changed file", 0)
    lines = said(pane)
    check(len(lines) == 1 and "BOAT.QLX had changed on disk" in lines[0]
          and bool(kept) and lines[0].endswith(os.path.join(state, kept[0])),
          "Save over a changed file: standard error says %r" % lines)


def transfers_end_safely(server, work):
    folder = new_folder(work, "transfers")
    radio = Simulator(simulator, "--load", BOAT)
    try:
        state = os.path.join(folder, "state-in")
        pane = start(server, folder, state, {"SW7240_COM1": radio.device})
        open_menu(pane, "c", " Clone In ")
        pane.keys("i")
        check(wait_until(lambda: "Receiving ooo" in pane.rows()[24]), "Clone In never got under way")
        asked = time.monotonic()
        pane.keys("C-c")
        ended(pane, "Ctrl+C during Clone In", 0)
        # The rest of the transfer would take two seconds more at line speed.
        check(time.monotonic() - asked < 1.5, "Ctrl+C during Clone In: %.1f s to end" % (time.monotonic() - asked))
        check(copies(state) == [], "Ctrl+C during Clone In kept %r" % copies(state))
    finally:
        radio.stop()

    ways = [("Ctrl+C", lambda pane: pane.keys("C-c"), 0),
            ("SIGTERM", lambda pane: os.kill(pane.program_pid(), signal.SIGTERM), 128 + signal.SIGTERM),
            ("SIGHUP", lambda pane: os.kill(pane.program_pid(), signal.SIGHUP), 128 + signal.SIGHUP)]
    for name, way_out, status in ways:
        written = os.path.join(folder, "radio-%s.qlx" % name.replace("+", ""))
        radio = Simulator(simulator, "--save", written)
        try:
            state = os.path.join(folder, "state-" + name.replace("+", ""))
            pane = start(server, folder, state, {"SW7240_COM1": radio.device})
            open_menu(pane, "c", " Clone In ")
            pane.keys("o")
            check(wait_until(lambda: "Sending ooo" in pane.rows()[24]), name + ": Clone Out never got under way")
            way_out(pane)
            check(wait_until(lambda: "Clone Out finishing" in pane.rows()[24], timeout=5),
                  name + ": no \"Clone Out finishing\" on the status line: %r" % pane.rows()[24])
            ended(pane, name + " during Clone Out", status)
            check(wait_until(lambda: read(written) == read(BOAT), timeout=5),
                  name + " during Clone Out: the radio holds %d bytes" % len(read(written)))
            kept = copies(state)
            check(len(kept) == 1 and "_to-radio_" in kept[0], name + " during Clone Out: the history holds %r" % kept)
        finally:
            radio.stop()


def small_disk():
    """A read-only and a full tmpfs below one folder; None where they cannot be mounted."""
    if os.geteuid() != 0 or not shutil.which("mount"):
        return None
    disk = tempfile.mkdtemp(prefix="sw7240-state-")
    mounted = []
    for name, options in (("read-only", "ro,size=64k,mode=0700"), ("full", "size=16k,mode=0700")):
        path = os.path.join(disk, name)
        os.mkdir(path)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", options, "sw7240-test", path],
                          capture_output=True).returncode != 0:
            break
        mounted.append(path)
    if len(mounted) < 2:
        for path in mounted:
            subprocess.run(["umount", "-l", path])
        shutil.rmtree(disk, ignore_errors=True)
        return None
    fd = os.open(os.path.join(disk, "full", "filler"), os.O_WRONLY | os.O_CREAT, 0o644)
    for size in (4096, 1):
        try:
            while os.write(fd, b"\0" * size) > 0:
                pass
        except OSError:
            pass
    os.close(fd)
    return disk


with TmuxServer() as server:
    work = os.path.join(server.folder, "work")
    os.mkdir(work)
    disk = small_disk()
    if disk is None:
        skip_part("the read-only and full state folders: cannot mount a tmpfs here")
    try:
        expected = expected_edit(server, work)
        check(expected != read(BOAT), "the edit changed nothing")
        for scenario in (lambda: every_way_out(server, work, expected),
                         lambda: every_signal(server, work, expected),
                         lambda: future_dated_history(server, work),
                         lambda: nothing_to_keep(server, work),
                         lambda: bad_folders(server, work, disk),
                         lambda: two_at_once(server, work, expected),
                         lambda: save_keeps_the_file(server, work, expected),
                         lambda: transfers_end_safely(server, work),
                         lambda: history_of_the_screen(server, work, expected)):
            try:
                scenario()
            except AssertionError as e:
                failures.append(str(e))
    finally:
        if disk:
            for name in ("read-only", "full"):
                subprocess.run(["umount", "-l", os.path.join(disk, name)])
            shutil.rmtree(disk, ignore_errors=True)

sys.exit(checks.report())
