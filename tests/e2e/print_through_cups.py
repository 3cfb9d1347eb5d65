#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Print > Current through a real CUPS scheduler of the test's own, the real program in tmux.

The queues are PDF printers (texttopdf): every one of the nine tables comes out on one page
on A4 and on Letter with wide margins, each job named after the file and the screen; the
user's lpoptions and instances are honoured; a paused queue holds the job; a scheduler that
stops answering (SIGSTOP) gives "Device timeout" within the bound while Esc and Ctrl+C act at
once, and no key typed during a print acts afterwards. Prints the time from the key to the job
being queued."""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cups_server import CupsServer, missing  # noqa: E402
from optional import need_commands, skip  # noqa: E402
from print_session import (SCREENS, print_current, print_folder, quit_program,  # noqa: E402
                           show_screen, stalled_print, start_program)
from tmux_screen import TmuxServer, program_arguments, wait_until  # noqa: E402

_, binary = program_arguments(argparse.ArgumentParser())
why = missing()
if why:
    skip(why)
need_commands({"tmux": "tmux", "pdfinfo": "poppler-utils", "lpstat": "cups-client"})

# Printable areas (PPD ImageableArea, points): a PDF queue's quarter and half inch, and a
# printer that keeps half an inch at the sides and an inch at top and bottom.
QUEUES = {"PDF": ("A4", "18 36 577 806", "18 36 594 756"),
          "LETTER": ("Letter", "18 36 577 806", "36 72 576 720"),
          "HELD": ("A4", "18 36 577 806", "18 36 594 756")}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def pages(pdf):
    out = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    info = dict(line.split(":", 1) for line in out.splitlines() if ":" in line)
    return int(info.get("Pages", "0")), info.get("Page size", "").strip()


def start(server, tmux, work, printer):
    env = dict(server.env, HOME=os.path.join(work, "home"))
    if printer is not None:
        env["SW7240_PRINTER"] = printer
    return start_program(tmux, work, env, binary)


with tempfile.TemporaryDirectory() as work, TmuxServer() as tmux:
    print_folder(work)
    with CupsServer(os.path.join(work, "cups"), QUEUES, paused=("HELD",)) as server:
        try:
            check(server.answers(), "the scheduler runs")
            # Every table on one page, A4 and Letter; the jobs named after file and screen.
            times = []
            for queue, size in (("PDF", "595 x 842"), ("LETTER", "612 x 792")):
                pane = start(server, tmux, work, queue)
                for key, title in SCREENS:
                    show_screen(pane, key, title)
                    took, row = print_current(pane)
                    times.append(took)
                    check(row.startswith("BOAT.QLX"), "%s %s: no error: %s" % (queue, title, row))
                quit_program(pane, check)
                check(wait_until(lambda: len(server.pdfs(queue)) == 9, 60),
                      "%s: nine PDFs, not %d" % (queue, len(server.pdfs(queue))))
                for pdf, (_, title) in zip(server.pdfs(queue), SCREENS):
                    count, page = pages(pdf)
                    check(count == 1 and page.startswith(size),
                          "%s %s: %d pages of %s" % (queue, title, count, page))
            names = [line.split(" ", 1)[1].rsplit(" ", 2)[0] for line in server.page_log()]
            for _, title in SCREENS:
                check(names.count("BOAT.QLX - " + title) == 2, "two jobs named for " + title)
            print("key to job queued: median %.2f s, max %.2f s over %d prints"
                  % (statistics.median(times), max(times), len(times)))

            # The user's settings win: an instance whose lpi makes the long table two pages,
            # and the default destination from lpoptions when SW7240_PRINTER is unset.
            with open(os.path.join(work, "home/.cups/lpoptions"), "w") as f:
                f.write("Dest PDF/draft lpi=4\nDefault LETTER\n")
            pane = start(server, tmux, work, "PDF/draft")
            show_screen(pane, "N", "INT PRIVATE CHANNEL")
            check(print_current(pane)[1].startswith("BOAT.QLX"), "PDF/draft prints")
            quit_program(pane, check)
            check(wait_until(lambda: len(server.pdfs("PDF")) == 10, 30), "the draft job")
            check(pages(server.pdfs("PDF")[-1])[0] == 2, "lpi=4 of the instance: two pages")
            pane = start(server, tmux, work, None)
            print_current(pane)
            quit_program(pane, check)
            check(wait_until(lambda: len(server.pdfs("LETTER")) == 10, 30),
                  "unset SW7240_PRINTER: the lpoptions default LETTER")
            os.remove(os.path.join(work, "home/.cups/lpoptions"))

            # A paused queue takes the job and holds it.
            pane = start(server, tmux, work, "HELD")
            check(print_current(pane)[1].startswith("BOAT.QLX"), "HELD: no error")
            check("HELD-" in server.lpstat("-o", "HELD"), "HELD holds the job")
            check(not server.pdfs("HELD"), "HELD printed nothing")
            quit_program(pane, check)

            # A scheduler that stops answering.
            pane = start(server, tmux, work, "PDF")
            server.stop()
            esc, bound, ctrl_c, row = stalled_print(pane, check)
            check(esc < 1.0, "Esc gives the print up at once (%.2f s)" % esc)
            check(row.startswith("ERROR: Device timeout") and 9 < bound < 13,
                  "Device timeout after %.1f s: %s" % (bound, row))
            print("stopped scheduler: Esc %.2f s, Device timeout %.1f s, Ctrl+C %.2f s"
                  % (esc, bound, ctrl_c))
        except AssertionError as e:
            failures.append(str(e))

if failures:
    print("FAILED:\n  " + "\n  ".join(failures))
    sys.exit(1)
print("passed")
