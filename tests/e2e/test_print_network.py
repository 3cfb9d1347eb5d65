#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Print > Current to a print server across a slow or broken network: the real program in
tmux, a CUPS scheduler of the test's own, and a proxy in front of it that delays or holds back
its answers (delaying_proxy.py).

Answers that come in pieces 15, 50 and 200 ms apart print once and are reported as printed; a
server that answers only the HTTP check gives "Device timeout" within 11 s of the key, Esc
gives the print up within half a second and Ctrl+C ends the program at once; a Create-Job whose
answer is lost leaves no job on the queue; a Generic Text-Only queue prints every table on one
page, its frames aligned. Prints the times from the key to the end of each print."""
import argparse
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cups_server import CupsServer, missing  # noqa: E402
from delaying_proxy import DelayingProxy  # noqa: E402
from optional import need_commands, skip  # noqa: E402
from print_session import (SCREENS, print_current, print_folder, quit_program,  # noqa: E402
                           show_screen, stalled_print, start_program)
from tmux_screen import Checks, TmuxServer, program_arguments, wait_until  # noqa: E402

_, binary = program_arguments(argparse.ArgumentParser())
why = missing(text=True)
if why:
    skip(why)
need_commands({"tmux": "tmux", "lpstat": "cups-client"})

checks = Checks()
check = checks.check


def start(tmux, work, server, printer):
    env = dict(CUPS_SERVER=server, HOME=os.path.join(work, "home"), SW7240_PRINTER=printer)
    return start_program(tmux, work, env, binary)


def text_pages(data):
    """A text-only job's output: its pages (split at form feeds) and the lines of each."""
    pages = data.split(b"\f")
    if pages and pages[-1].strip(b"\r\n ") == b"":
        pages = pages[:-1]
    return [page.replace(b"\r\n", b"\n").split(b"\n") for page in pages]


with tempfile.TemporaryDirectory() as work, TmuxServer() as tmux:
    print_folder(work)
    queues = {"PDF": ("A4", "18 36 577 806", "18 36 594 756")}
    with CupsServer(os.path.join(work, "cups"), queues, text_queues=("TEXT",)) as server, \
            DelayingProxy(server.socket) as proxy:
        check(server.answers(), "the scheduler runs")

        # Answers in pieces: each print is told it printed, and prints once.
        pane = start(tmux, work, proxy.address, "PDF")
        for number, delay in enumerate((0.015, 0.05, 0.2), 1):
            proxy.mode, proxy.delay = "pass", delay
            took, row = print_current(pane)
            check(row.startswith("BOAT.QLX"), "pieces %d ms apart: no error: %s"
                  % (delay * 1000, row))
            print("pieces %3d ms apart: printed in %.2f s" % (delay * 1000, took))
            check(wait_until(lambda: len(server.jobs("PDF", "all")) == number, 30),
                  "pieces %d ms apart: one job, not %s" % (delay * 1000, server.jobs("PDF", "all")))
        proxy.delay = 0

        # A Create-Job whose answer never comes: the job it made is cancelled.
        proxy.mode = "lose-create-job"
        took, row = print_current(pane)
        check(row.startswith("ERROR: Device timeout"), "lost Create-Job answer: %s" % row)
        check(took < 12, "lost Create-Job answer: given up in %.1f s" % took)
        print("lost Create-Job answer: Device timeout after %.1f s" % took)
        check(len(server.jobs("PDF", "all")) == 4, "the Create-Job made a job")
        check(server.jobs("PDF") == [], "no job left on the queue: %s" % server.jobs("PDF"))

        # A server that answers the HTTP check and then nothing.
        proxy.mode = "options-only"
        esc, bound, ctrl_c, row = stalled_print(pane, check)
        check(esc < 0.5, "Esc gives the print up within 0.5 s (%.2f s)" % esc)
        check(row.startswith("ERROR: Device timeout") and bound < 11,
              "Device timeout within 11 s (%.1f s): %s" % (bound, row))
        print("server that answers only OPTIONS: Esc %.2f s, Device timeout %.1f s, Ctrl+C %.2f s"
              % (esc, bound, ctrl_c))

        # A text-only queue: every table on one page, the frames in one column.
        pane = start(tmux, work, server.socket, "TEXT")
        for key, title in SCREENS:
            show_screen(pane, key, title)
            _, row = print_current(pane)
            check(row.startswith("BOAT.QLX"), "TEXT %s: no error: %s" % (title, row))
        quit_program(pane, check)
        check(wait_until(lambda: len(server.pdfs("TEXT")) == 9, 60),
              "TEXT: nine jobs, not %d" % len(server.pdfs("TEXT")))
        for path, (_, title) in zip(server.pdfs("TEXT"), SCREENS):
            with open(path, "rb") as f:
                pages = text_pages(f.read())
            check(len(pages) == 1, "TEXT %s: one page, not %d" % (title, len(pages)))
            frames = [line for page in pages for line in page if line.strip()[:1] in (b"+", b"|")]
            columns = {len(line) - len(line.lstrip(b" ")) for line in frames}
            check(len(frames) > 2 and len(columns) == 1,
                  "TEXT %s: frames aligned, at columns %s" % (title, sorted(columns)))
            check(any(("[%s]" % title).encode() in line for line in frames),
                  "TEXT %s: the table's title line" % title)

sys.exit(checks.report())
