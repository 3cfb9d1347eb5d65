# SPDX-License-Identifier: GPL-3.0-or-later
"""Print > Current in the real program in tmux, as the printing scripts drive it."""
import os
import shutil
import time

from tmux_screen import wait_until

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The Menu menu's key for each screen and the title its frame carries.
SCREENS = [("M", "MEMORY CHANNEL"), ("W", "WX CHANNEL"), ("I", "INT CHANNEL"),
           ("U", "USA CHANNEL"), ("N", "INT PRIVATE CHANNEL"), ("S", "USA PRIVATE CHANNEL"),
           ("T", "INT FREE CHANNEL"), ("A", "USA FREE CHANNEL"), ("C", "COMMON")]


def status(rows):
    return rows[24] if len(rows) >= 25 else ""


def press(pane, *keys):
    for key in keys:  # one at a time: Esc and a letter at once would read as Alt+letter
        pane.keys(key)
        time.sleep(0.1)


def print_folder(work):
    """Makes the folder work ready for a print: open to all (the scheduler's filters, run as
    lp, read below it), the demo file as BOAT.QLX, and home/.cups for the user's lpoptions."""
    os.chmod(work, 0o755)
    os.makedirs(os.path.join(work, "home/.cups"))
    shutil.copy(os.path.join(SOURCE, "tools/demo_radio.qlx"), os.path.join(work, "BOAT.QLX"))


def start_program(tmux, work, env, program, args=("BOAT",)):
    """The program in tmux in the folder work, once its first table shows."""
    pane = tmux.start(program, args=list(args), cwd=work, env=env)
    pane.wait_for(lambda r: len(r) >= 25 and "[MEMORY CHANNEL]" in r[3], "the first table")
    return pane


def show_screen(pane, key, title):
    """The table screen of that Menu menu key, once its title shows."""
    press(pane, "Escape", "m", key)
    pane.wait_for(lambda r: len(r) >= 25 and "[%s]" % title in "".join(r[:6]), title)


def quit_program(pane, check):
    press(pane, "Escape", "f", "q")
    check(pane.exit_status() == 0, "Quit ends the program")


def open_print_menu(pane):
    press(pane, "Escape", "p")
    pane.wait_for(lambda r: " Current " in "".join(r[:6]), "the Print menu")


def print_current(pane, timeout=30):
    """Print > Current: the seconds from the key to the end of the print, and the status row
    then; the menus are closed again."""
    open_print_menu(pane)
    began = time.monotonic()
    pane.keys("c")
    pane.wait_for(lambda r: status(r).startswith(("BOAT.QLX", "ERROR")), "the print's end",
                  timeout=timeout)
    took = time.monotonic() - began
    row = status(pane.rows())
    press(pane, "Escape", "Escape")
    return took, row


def stalled_print(pane, check):
    """Three prints to a printer that does not answer: one given up with Esc, one left to its
    bound, one ended with Ctrl+C. Checks what each shows; returns the seconds from the key to
    the Esc's effect, to the error and to the end of the program, and the error's row."""
    open_print_menu(pane)
    pane.keys("c")
    check(wait_until(lambda: status(pane.rows()).startswith("Printing..."), 5),
          "Printing... while the print waits")
    began = time.monotonic()
    pane.keys("Escape")
    wait_until(lambda: status(pane.rows()).startswith("BOAT.QLX"), 5)
    esc = time.monotonic() - began
    check(" Current " in "".join(pane.rows()[:6]),
          "the Esc was the print's: the Print menu is still open")
    began = time.monotonic()
    pane.keys("c")
    wait_until(lambda: status(pane.rows()).startswith("ERROR"), 20)
    bound = time.monotonic() - began
    row = status(pane.rows())
    pane.keys("c")
    check(wait_until(lambda: status(pane.rows()).startswith("Printing..."), 5),
          "Printing... again")
    began = time.monotonic()
    pane.keys("C-c")
    ended = pane.exit_status(timeout=5)
    ctrl_c = time.monotonic() - began
    check(ended == 0 and ctrl_c < 1.0, "Ctrl+C ends the program at once (%.2f s)" % ctrl_c)
    check(pane.modes("after") == pane.modes("before"), "the terminal is given back")
    return esc, bound, ctrl_c, row
