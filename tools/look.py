#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The program as users see it: six terminal emulators on a virtual X display.

Starts an Xvfb display, then in turn xterm, rxvt-unicode, st, kitty, alacritty and
xfce4-terminal at 80 x 25 with a UTF-8 locale and their default settings (only the font is
chosen, so that the screenshots compare), each running the program. Keys go in through the X
server (xdotool), as typed; after each scene a screenshot of the emulator's window is taken:

    start      the first table
    menu       Esc: the menu bar, File highlighted
    pulldown   F: the File pull-down
    entry      Esc Esc, then 1 on a cell: the line editor, inserting
    overwrite  Ins: the same, overwriting
    dialog     Esc, Esc F L: the Load dialog's name field
    list       Enter: the file list

Writes OUT/<scene>-<emulator>.png, a contact sheet OUT/sheet-<scene>.png per scene, and
OUT/contrast.txt: WCAG contrast ratios measured from the pixels of the "menu" scene: the
highlighted item's hot-key letter and caption letter to its background, and on the next item
(not highlighted) the hot-key letter to the caption's letters.

    python3 tools/look.py --binary build/sw7240 --out build-look
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

FONT = "DejaVu Sans Mono"

# (name, window class for xdotool, command line before the program's)
EMULATORS = [
    ("xterm", "xterm", ["xterm", "-geometry", "80x25+0+0", "-fa", FONT, "-fs", "11", "-e"]),
    ("urxvt", "urxvt", ["urxvt", "-geometry", "80x25+0+0", "-fn", "xft:%s:pixelsize=15" % FONT,
                        "-e"]),
    ("st", "st", ["stterm", "-g", "80x25+0+0", "-f", "%s:pixelsize=15" % FONT, "-e"]),
    ("kitty", "kitty", ["kitty", "-o", "initial_window_width=80c", "-o",
                        "initial_window_height=25c", "-o", "font_family=" + FONT, "-o",
                        "font_size=11", "-o", "remember_window_size=no"]),
    ("alacritty", "Alacritty", ["alacritty", "-o", "window.dimensions.columns=80", "-o",
                                "window.dimensions.lines=25", "-o",
                                "font.normal.family=" + FONT, "-o", "font.size=11", "-e"]),
    ("xfce4-terminal", "xfce4-terminal", ["dbus-run-session", "xfce4-terminal",
                                          "--disable-server", "--geometry", "80x25+0+0",
                                          "--hide-menubar", "--hide-toolbar",
                                          "--hide-scrollbar", "-x"]),
]

SCENES = [
    ("start", []),
    ("menu", ["Escape"]),
    ("pulldown", ["f"]),
    ("entry", ["Escape", "Escape", "1"]),
    ("overwrite", ["Insert"]),
    ("dialog", ["Insert", "Escape", "Escape", "f", "l"]),
    ("list", ["Return"]),
]


# Scenes that show the text cursor.
BLINKING = {"entry", "overwrite", "dialog"}


def run(*command, **kw):
    return subprocess.run(command, check=False, capture_output=True, text=True, **kw)


def free_display():
    for n in range(70, 100):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists(
                "/tmp/.X%d-lock" % n):
            return ":%d" % n
    raise RuntimeError("no free X display number")


def wait_for_window(window_class, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        out = run("xdotool", "search", "--onlyvisible", "--class", window_class).stdout.split()
        if out:
            return out[-1]
        time.sleep(0.2)
    return None


def pixels(png):
    """The picture as (width, height, rows of (r, g, b))."""
    ppm = subprocess.run(["convert", png, "-depth", "8", "ppm:-"], check=True,
                         capture_output=True).stdout
    fields, pos = [], 0
    while len(fields) < 4:  # P6, width, height, maximum
        while ppm[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[pos:end])
        pos = end
    pos += 1
    width, height = int(fields[1]), int(fields[2])
    data = ppm[pos:]
    rows = [[tuple(data[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(height)]
    return width, height, rows


def luminance(rgb):
    def channel(c):
        c /= 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def is_dark(rgb):
    return luminance(rgb) < 0.03  # black, or an emulator's near-black background


def highlight(rows, width, height):
    """The File item of the menu bar, highlighted: columns 4 to 10 of row 2, a solid
    background around " File  ". Its rows free of glyphs are runs of one colour bounded by
    black; returns (x0, x1, y0, y1, colour) of the tallest group, or None."""
    runs = {}
    for y in range(min(height, height // 3 + 1)):
        row = rows[y]
        x = 0
        while x < width:
            colour = row[x]
            end = x
            while end + 1 < width and row[end + 1] == colour:
                end += 1
            if not is_dark(colour) and end - x >= 20 and x > 0 and is_dark(row[x - 1]) \
                    and end + 1 < width and is_dark(row[end + 1]):
                runs.setdefault((x, end, colour), []).append(y)
            x = end + 1
    best = None
    for (x0, x1, colour), ys in runs.items():
        if len(ys) >= 2 and (best is None or len(ys) > len(best[4])):
            best = (x0, x1, colour, ys[0], ys)
    if best is None:
        return None
    x0, x1, colour, _, ys = best
    return x0, x1, min(ys), max(ys), colour


def glyph_colour(rows, x0, x1, y0, y1, background):
    """The colour of the glyph in a cell: the pixel farthest from the background."""
    best, distance = background, -1
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            p = rows[y][x]
            d = abs(luminance(p) - luminance(background))
            if d > distance:
                best, distance = p, d
    return best


def measure(png):
    width, height, rows = pixels(png)
    found = highlight(rows, width, height)
    if found is None:
        return None
    x0, x1, y0, y1, background = found
    cell = (x1 - x0 + 1) / 7.0  # " File  " is seven cells
    def letter(column, behind):  # the glyph colour in a cell of row 2
        left = x0 + (column - 4) * cell
        return glyph_colour(rows, int(left + 1), int(left + cell - 1), y0, y1, behind)

    black = rows[y0][max(0, x0 - 2)]
    # On the highlighted item: F (column 5) and i (6); on the next, plain: M (15) and e (16).
    return background, letter(5, background), letter(6, background), letter(15, black), \
        letter(16, black)


def hexed(rgb):
    return "#%02X%02X%02X" % rgb


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default="build/sw7240")
    parser.add_argument("--out", default="build-look")
    parser.add_argument("--only", help="a comma-separated list of emulators")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    here = os.path.dirname(os.path.abspath(__file__))
    sample = os.path.join(os.path.dirname(here), "tests", "tables", "pattern.qlx")
    wanted = set(args.only.split(",")) if args.only else None

    display = free_display()
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten",
                             "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = dict(os.environ, DISPLAY=display, LANG="C.UTF-8", LC_ALL="C.UTF-8",
               LIBGL_ALWAYS_SOFTWARE="1")
    for name in ("COLORTERM", "TERM", "VTE_VERSION", "KITTY_WINDOW_ID", "TMUX"):
        env.pop(name, None)
    os.environ.update(DISPLAY=display)
    results = []
    shots = {scene: [] for scene, _ in SCENES}
    try:
        time.sleep(1.0)
        for name, window_class, command in EMULATORS:
            if wanted and name not in wanted:
                continue
            if not shutil.which(command[0]) or (command[0] == "dbus-run-session" and
                                                not shutil.which(command[1])):
                results.append((name, "not installed"))
                continue
            work = tempfile.mkdtemp(prefix="look-")
            for n in ("BOAT.QLX", "SPARE.QLX"):
                shutil.copy(sample, os.path.join(work, n))
            program = ["sh", "-c", "cd %s && exec %s" % (work, binary)]
            log = open(os.path.join(out, "%s.log" % name), "w")
            emulator = subprocess.Popen(command + program, env=env, stdout=log, stderr=log,
                                        start_new_session=True)
            try:
                window = wait_for_window(window_class)
                if window is None:
                    results.append((name, "no window came (see %s.log)" % name))
                    continue
                run("xdotool", "windowfocus", "--sync", window)
                time.sleep(2.0)
                for scene, keys in SCENES:
                    for key in keys:
                        run("xdotool", "windowfocus", "--sync", window)
                        run("xdotool", "key", "--clearmodifiers", key)
                        time.sleep(0.4)
                    time.sleep(0.8)
                    png = os.path.join(out, "%s-%s.png" % (scene, name))
                    run("import", "-window", window, png)
                    if os.path.exists(png):
                        shots[scene].append(png)
                    if scene in BLINKING:
                        # The cursor blinks: a second picture half a blink later.
                        time.sleep(0.45)
                        later = os.path.join(out, "%s-%s-later.png" % (scene, name))
                        run("import", "-window", window, later)
                        if os.path.exists(later):
                            shots[scene].append(later)
                    if scene == "menu" and os.path.exists(png):
                        measured = measure(png)
                        if measured is None:
                            results.append((name, "the highlighted item was not found"))
                        else:
                            background, hot, caption, plainHot, plainCaption = measured
                            results.append((name, "highlighted: hot key %s on %s %.2f:1, "
                                            "caption %s %.2f:1; plain: hot key %s to caption "
                                            "%s %.2f:1" % (
                                                hexed(hot), hexed(background),
                                                contrast(hot, background), hexed(caption),
                                                contrast(caption, background),
                                                hexed(plainHot), hexed(plainCaption),
                                                contrast(plainHot, plainCaption))))
            finally:
                try:
                    os.killpg(emulator.pid, 15)
                except ProcessLookupError:
                    pass
                emulator.wait(timeout=10)
                log.close()
                shutil.rmtree(work, ignore_errors=True)
        for scene, pngs in shots.items():
            if pngs:
                tile = "4x3" if len(pngs) > 6 else "3x2"
                run("montage", "-label", "%t", *pngs, "-tile", tile, "-geometry", "+6+6",
                    "-background", "#808080", os.path.join(out, "sheet-%s.png" % scene))
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=10)
    with open(os.path.join(out, "contrast.txt"), "w") as f:
        for name, text in results:
            line = "%-15s %s" % (name, text)
            print(line)
            f.write(line + "\n")
    print("screenshots and contact sheets in " + out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
