#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program in tmux, whole screens after key sequences: the menus, Load and Save
through the dialog, all nine table screens, an edit, Print Current to a file, Clone In and
Out against the radio simulator, Dos and back, a resize and Ctrl+C, at 80 x 25 with
TERM=xterm-256color; and the plain-ASCII screens under TERM=linux and TERM=vt100.

The expected screens are the files of tests/e2e/screens; run with --update to write the
screens shown as the new files (then read every changed one before keeping it).
"""
import argparse
import os
import shutil
import stat
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from tmux_screen import (Screens, TmuxServer, press, program_under_test, read, shows,  # noqa: E402
                         status_row, wait_until)

parser = argparse.ArgumentParser()
parser.add_argument("--update", action="store_true", help="write the screens shown as expected")
args, binary, simulator = program_under_test(parser)

source = os.path.normpath(os.path.join(here, "..", ".."))
screens = Screens(os.path.join(here, "screens"), args.update)
failures = screens.failures
check = screens.check
# A fixed time for the dialog's listing: 21 May 1993, 14:07:36 in TZ=UTC.
LISTED_TIME = 737993256


def image_of(path):
    """The memory a clone data file holds, as {address: byte}."""
    memory = {}
    with open(path, "rb") as f:
        lines = f.read().decode("ascii").replace("\r", "").split("\n")[1:]
    for line in lines:
        if len(line) >= 6:
            address, count = int(line[:4], 16), int(line[4:6], 16)
            for i in range(count):
                memory[address + i] = int(line[6 + 2 * i:8 + 2 * i], 16)
    return memory


ASCII_FRAME = str.maketrans({c: "-" for c in "─═"} | {c: "|" for c in "│║"}
                            | {c: "+" for c in "┌┐└┘├┤┬┴┼╔╗╚╝╠╣╦╩╬╤╧╪╟╢╫╞╡╥╨╓╖╙╜╒╕╘╛"})


def type_text(pane, text, field_row):
    """Types text into an entry field one character at a time, each seen before the next."""
    for ch in text:
        before = pane.rows()[field_row]
        pane.keys("-l", ch)
        pane.wait_for(lambda rows: rows[field_row] != before, "%r in the field" % ch)


def main_scenario(pane, work, ports, modes_before):
    pane.wait_for(status_row("NONAME.QLX"), "the start-up screen")
    screens.expect(pane, "start")

    # The menus: the bar, each pull-down and the port box.
    for key, name in (("Escape", "top_menu"), ("f", "file_menu"), ("Escape", "top_menu"),
                      ("m", "menu_menu"), ("Escape", "top_menu"), ("c", "clone_menu"),
                      ("r", "port_box"), ("Escape", "clone_menu"), ("Escape", "top_menu"),
                      ("p", "print_menu"), ("Escape", "top_menu"), ("Escape", "start")):
        pane.keys(key)
        screens.expect(pane, name)

    # Load through the dialog: the pattern lists the folder, Enter takes the file.
    press(pane, "Escape", shows("TOP MENU"), "the menu bar")
    press(pane, "f", shows(" Load "), "the File menu")
    pane.keys("l")
    screens.expect(pane, "load_name")
    pane.keys("Enter")
    screens.expect(pane, "load_list")
    pane.keys("Enter")
    screens.expect(pane, "load_chosen")
    pane.keys("Enter")
    screens.expect(pane, "boat_memory")

    # Every table screen, from the Menu pull-down.
    for key, name in (("c", "boat_common"), ("i", "boat_int"), ("u", "boat_usa"),
                      ("n", "boat_int_private"), ("s", "boat_usa_private"),
                      ("t", "boat_int_free"), ("a", "boat_usa_free"), ("w", "boat_wx"),
                      ("m", "boat_memory")):
        press(pane, "Escape", shows("TOP MENU"), "the menu bar")
        press(pane, "m", shows(" WX      ch "), "the Menu pull-down")
        pane.keys(key)
        screens.expect(pane, name)

    # An edit: LOCK-OUT of channel 0 put on with the option chooser.
    press(pane, "Right", lambda rows: True, "the cursor on LOCK-OUT")
    pane.keys("Space")
    screens.expect(pane, "boat_memory_edited")

    # Save under a new name through the dialog: the old file stays as it was.
    boat_before = read(os.path.join(work, "BOAT.QLX"))
    press(pane, "Escape", shows("TOP MENU"), "the menu bar")
    press(pane, "f", shows(" Save "), "the File menu")
    pane.keys("s")
    screens.expect(pane, "save_name")
    for _ in range(len("BOAT.QLX")):
        before = pane.rows()[2]
        pane.keys("BSpace")
        pane.wait_for(lambda rows: rows[2] != before, "a character rubbed out")
    type_text(pane, "EDITED", 2)
    pane.keys("Enter")
    screens.expect(pane, "saved_edited")
    saved = [n for n in os.listdir(work) if n.upper() == "EDITED.QLX"]
    check(len(saved) == 1, "Save wrote %r, not one EDITED.QLX" % saved)
    check(read(os.path.join(work, "BOAT.QLX")) == boat_before, "Save under a new name changed BOAT.QLX")
    if saved:
        old, new = image_of(os.path.join(work, "BOAT.QLX")), image_of(os.path.join(work, saved[0]))
        changed = [a for a in old if old[a] != new.get(a)]
        check(len(changed) == 1 and set(old) == set(new),
              "the saved file differs from the loaded one at %s, not at the one edited byte"
              % ["%04X" % a for a in changed])

    # Print Current to a file: the table as shown, ASCII frames, CR LF, then one empty line.
    table = pane.rows()[3:24]
    printout = os.path.join(work, "printer.txt")
    press(pane, "Escape", shows("TOP MENU"), "the menu bar")
    press(pane, "p", shows(" Current "), "the Print menu")
    pane.keys("c")
    wait_until(lambda: read(printout).endswith(b"\r\n\r\n"))
    screens.expect(pane, "printed")  # back one level: the Print menu stays open
    press(pane, "Escape", lambda rows: not any(" Current " in r for r in rows), "the menu bar")
    press(pane, "Escape", lambda rows: not any("TOP MENU" in r for r in rows), "the table")
    printed = read(printout).decode("ascii", "replace").split("\r\n")
    expected = [r[1:].translate(ASCII_FRAME).rstrip() for r in table] + ["", ""]
    check([p.rstrip() for p in printed] == expected,
          "the printout is not the table as shown:\n" + "\n".join(printed))

    # Clone In from the radio on COM1, then Clone Out to the one on COM2 through the port box.
    press(pane, "Escape", shows("TOP MENU"), "the menu bar")
    press(pane, "c", shows(" Clone In "), "the Clone menu")
    pane.keys("i")
    screens.expect(pane, "cloned_in")
    press(pane, "Escape", shows("TOP MENU"), "the menu bar")
    press(pane, "c", shows(" Clone In "), "the Clone menu")
    press(pane, "r", shows("RS-232C Port"), "the port box")
    press(pane, "2", lambda rows: not any("RS-232C Port" in r for r in rows), "the port chosen")
    pane.keys("o")
    screens.expect(pane, "cloned_in")
    check(wait_until(lambda: len(read(ports["stored"])) >= 1170), "Clone Out stored nothing")
    check(image_of(ports["stored"]) == image_of(ports["radio"]),
          "Clone Out did not carry the memory that Clone In took")

    # Dos and back: the shell gets the terminal as the program found it.
    before = pane.rows()
    press(pane, "Escape", shows("TOP MENU"), "the menu bar")
    press(pane, "f", shows(" Dos "), "the File menu")
    pane.keys("d")
    after = pane.wait_for(lambda rows: rows == before and os.path.exists(os.path.join(work, "shell-ran")),
                          "the table after the shell")
    check(after == before, "the screen after Dos differs")
    check(read(os.path.join(work, "shell-ran")).decode().strip() == modes_before(),
          "the shell did not get the terminal modes the program found")

    # Too small a window, then the full size again: the same screen.
    pane.resize(70, 20)
    pane.wait_for(shows("80 x 25"), "the notice in a 70 x 20 window")
    pane.resize(80, 25)
    again = pane.wait_for(lambda rows: rows == before, "the screen at 80 x 25 again")
    check(again == before, "the screen after resizing differs")
    pane.keys("C-c")


def ascii_scenario(pane, name):
    pane.wait_for(status_row("NONAME.QLX"), name + ": the start-up screen")
    screens.expect(pane, "ascii_start")
    pane.keys("Escape")
    screens.expect(pane, "ascii_top_menu")
    pane.keys("m")
    screens.expect(pane, "ascii_menu_menu")
    pane.keys("C-c")


def ended_cleanly(pane, name):
    status = pane.exit_status()
    check(status == 0, "%s: exit status %r after Ctrl+C" % (name, status))
    if status is not None:
        check(pane.modes("before") == pane.modes("after"), name + ": terminal modes not given back")
        check(pane.display("#{alternate_on}") == "0", name + ": still on the alternate screen")


work = None
sims = []
try:
    with TmuxServer() as server:
        work = os.path.join(server.folder, "work")
        os.mkdir(work)
        shutil.copy(os.path.join(source, "tests/radio/data/known_image.qlx"), os.path.join(work, "BOAT.QLX"))
        os.utime(os.path.join(work, "BOAT.QLX"), (LISTED_TIME, LISTED_TIME))
        radio = os.path.join(server.folder, "RADIO.QLX")
        shutil.copy(os.path.join(source, "tests/tables/pattern.qlx"), radio)
        ports = {"radio": radio, "stored": os.path.join(server.folder, "STORED.QLX")}
        shell = os.path.join(server.folder, "shell.sh")
        with open(shell, "w") as f:
            f.write("#!/bin/sh\nstty -g > %s/shell-ran\n" % work)
        os.chmod(shell, stat.S_IRWXU)

        def start_sim(*sim_args):
            proc = subprocess.Popen([simulator, "--speed", "0", *sim_args], stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, text=True)
            sims.append(proc)
            return proc.stdout.readline().strip()

        env = {"SW7240_DRIVES": "D=" + work, "SW7240_PRINTER": os.path.join(work, "printer.txt"),
               "SHELL": shell, "TZ": "UTC",
               "SW7240_COM1": start_sim("--load", radio), "SW7240_COM2": start_sim("--save", ports["stored"])}
        main = server.start(binary, cwd=work, env=env)
        plain = [(term, server.start(binary, env={"TERM": term})) for term in ("linux", "vt100")]
        try:
            main_scenario(main, work, ports, lambda: main.modes("before"))
        except AssertionError as e:
            failures.append(str(e))
            main.keys("C-c")
        ended_cleanly(main, "xterm-256color")
        for term, pane in plain:
            try:
                ascii_scenario(pane, term)
            except AssertionError as e:
                failures.append(str(e))
                pane.keys("C-c")
            ended_cleanly(pane, term)
finally:
    for proc in sims:
        proc.terminate()
        proc.wait(timeout=10)

sys.exit(screens.report())
