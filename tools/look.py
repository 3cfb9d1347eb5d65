#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The program as users see it: six terminal emulators on a virtual X display.

Starts an Xvfb display, then in turn xterm, rxvt-unicode, st, kitty, alacritty and
xfce4-terminal at 80 x 25 with a UTF-8 locale and their default settings (only the font is
chosen, so that the screenshots compare), each running the program, once in the designed colours
and once with SW7240_COLORS=contrast. Keys go in through the X server (xdotool), as typed;
after each scene a screenshot of the emulator's window is taken:

    shell-before  the shell's cursor before the program starts
    start         the first table
    menu          Esc: the menu bar, File highlighted
    pulldown      F: the File pull-down
    entry         Esc Esc, then 1 on a cell and Left: the line editor inserting, the cursor on
                  the 1
    overwrite     Ins: the same, overwriting
    dialog        Esc, Esc F L: the Load dialog's name field
    list          Enter: the file list
    shell-after   Ctrl+C: the shell's cursor after the program

Writes OUT/<scene>-<emulator>.png (OUT/contrast-<scene>-<emulator>.png in the contrast
palette), a contact sheet OUT/sheet-<scene>.png per scene, and OUT/contrast.txt: WCAG contrast
ratios measured from the pixels (the hot keys, captions, table text and highlight against their
backgrounds, the hot keys against the caption letters beside them), whether the shell's cursor
came back as it was (the same pixels, blinking or steady as before), and, in each emulator, the
first table against --version (bench/startup_time.py --relay, the emulator answering).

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
    ("entry", ["Escape", "Escape", "1", "Left"]),
    ("overwrite", ["Insert"]),
    ("dialog", ["Insert", "Escape", "Escape", "f", "l"]),
    ("list", ["Return"]),
]

# Scenes that show the text cursor: a second picture half a blink later.
BLINKING = {"entry", "overwrite", "dialog"}

# The shell around the program: its cursor stands on row 1, column 8 before and on row 3,
# column 8 after (the Return that starts the program goes to row 2), each time on a blank cell.
SHELL = "printf 'before '; read x; %s; printf '\\nafter  '; read x"
SHELL_CELLS = {"shell-before": (1, 8), "shell-after": (3, 8)}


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


class Grid:
    """Where the cells are in a screenshot, from the menu bar's highlighted " File  " (row 2,
    columns 4 to 10)."""

    def __init__(self, found):
        x0, x1, y0, y1, _ = found
        self.width = (x1 - x0 + 1) / 7.0
        self.height = float(y1 - y0 + 1)
        self.left = x0 - 3 * self.width
        self.top = y0 - self.height

    def box(self, row, column):
        x = self.left + (column - 1) * self.width
        y = self.top + (row - 1) * self.height
        return int(x + 1), int(x + self.width - 1), int(y + 1), int(y + self.height - 1)


def cell_colours(shot, grid, row, column):
    """(background, glyph) of a cell: its commonest colour, and the one farthest from it."""
    width, height, rows = shot
    x0, x1, y0, y1 = grid.box(row, column)
    counts = {}
    for y in range(max(0, y0), min(height, y1 + 1)):
        for x in range(max(0, x0), min(width, x1 + 1)):
            counts[rows[y][x]] = counts.get(rows[y][x], 0) + 1
    background = max(counts, key=counts.get)
    return background, glyph_colour(rows, max(0, x0), min(width - 1, x1), max(0, y0),
                                    min(height - 1, y1), background)


def cell_pixels(shot, grid, row, column):
    width, height, rows = shot
    x0, x1, y0, y1 = grid.box(row, column)
    return tuple(tuple(rows[y][max(0, x0):min(width, x1 + 1)])
                 for y in range(max(0, y0), min(height, y1 + 1)))


def highlighted_glyph(shot, grid, row):
    """The glyph of the highlighted table cell on a row (the current cell at start)."""
    best = None
    for column in range(1, 81):
        background, glyph = cell_colours(shot, grid, row, column)
        if not is_dark(background) and contrast(glyph, background) > 1.5:
            if best is None or contrast(*best) < contrast(glyph, background):
                best = (glyph, background)
    return best


def measure(shots):
    """The contrast ratios of one run, from its "menu" and "start" pictures: [(what, a, b)]."""
    menu = shots["menu"]
    found = highlight(menu[2], menu[0], menu[1])
    if found is None:
        return None, None
    grid = Grid(found)
    pairs = []
    background, hot = cell_colours(menu, grid, 2, 5)        # F of " File "
    _, caption = cell_colours(menu, grid, 2, 6)              # i
    plain_background, plain_hot = cell_colours(menu, grid, 2, 15)  # M of " Menu "
    _, plain_caption = cell_colours(menu, grid, 2, 16)       # e
    pairs += [("hot key / highlight", hot, background), ("caption / highlight", caption, background),
              ("hot key / caption on the highlight", hot, caption),
              ("hot key / background", plain_hot, plain_background),
              ("caption / background", plain_caption, plain_background),
              ("hot key / caption", plain_hot, plain_caption)]
    start = shots["start"]
    table_background, table = cell_colours(start, grid, 8, 5)  # 0 of CH No. on the first row
    pairs.append(("table / background", table, table_background))
    current = highlighted_glyph(start, grid, 8)
    if current:
        pairs.append(("current cell / its highlight", current[0], current[1]))
    return grid, pairs


def cursor_report(shots, grid):
    """Whether the shell's cursor came back: the same pixels when shown, blinking or not."""
    def seen(scene):
        frames = [cell_pixels(shot, grid, *SHELL_CELLS[scene]) for shot in shots.get(scene, [])]
        distinct = set(frames)
        # The frame farthest from a blank cell shows the cursor.
        def ink(frame):
            return sum(luminance(p) for row in frame for p in row)
        shown = max(distinct, key=ink) if distinct else None
        return shown, len(distinct) > 1
    before, blinked_before = seen("shell-before")
    after, blinked_after = seen("shell-after")
    if before is None or after is None:
        return "the shell's cursor was not seen"
    colour = lambda frame: hexed(max((p for row in frame for p in row), key=luminance))
    return "shell cursor before %s %s, after %s %s: %s" % (
        colour(before), "blinking" if blinked_before else "steady", colour(after),
        "blinking" if blinked_after else "steady",
        "as it was" if before == after and blinked_before == blinked_after else "CHANGED")


def hexed(rgb):
    return "#%02X%02X%02X" % rgb


def key(window, name):
    run("xdotool", "windowfocus", "--sync", window)
    run("xdotool", "key", "--clearmodifiers", name)


def snap(window, png, shots, scene):
    run("import", "-window", window, png)
    if os.path.exists(png):
        shots.setdefault(scene, []).append(pixels(png))
        return True
    return False


def close(emulator, log):
    """Ends the emulator with all it started."""
    try:
        os.killpg(emulator.pid, 15)
    except ProcessLookupError:
        pass
    emulator.wait(timeout=10)
    log.close()


def one_run(name, window_class, command, binary, sample, out, env, palette, sheets):
    """The emulator with the program in one palette: the scenes' screenshots and what they
    measure, as lines of the report."""
    work = tempfile.mkdtemp(prefix="look-")
    for n in ("BOAT.QLX", "SPARE.QLX"):
        shutil.copy(sample, os.path.join(work, n))
    prefix = palette + "-" if palette else ""
    program = ["sh", "-c", "cd %s && " % work + SHELL % (
        "SW7240_COLORS=%s %s" % (palette, binary) if palette else binary)]
    log = open(os.path.join(out, "%s%s.log" % (prefix, name)), "w")
    emulator = subprocess.Popen(command + program, env=env, stdout=log, stderr=log,
                                start_new_session=True)
    lines = []
    shots = {}
    try:
        window = wait_for_window(window_class)
        if window is None:
            return ["no window came (see %s%s.log)" % (prefix, name)]
        run("xdotool", "windowfocus", "--sync", window)
        time.sleep(2.0)
        for i in range(3):  # the shell's cursor: three pictures, a third of a blink apart
            snap(window, os.path.join(out, "%sshell-before-%d-%s.png" % (prefix, i, name)), shots,
                 "shell-before")
            time.sleep(0.35)
        key(window, "Return")
        time.sleep(2.0)
        for scene, keys in SCENES:
            for k in keys:
                key(window, k)
                time.sleep(0.4)
            time.sleep(0.8)
            png = os.path.join(out, "%s%s-%s.png" % (prefix, scene, name))
            if snap(window, png, shots, scene):
                sheets.setdefault(prefix + scene, []).append(png)
            if scene in BLINKING:
                time.sleep(0.45)
                later = os.path.join(out, "%s%s-%s-later.png" % (prefix, scene, name))
                run("import", "-window", window, later)
                if os.path.exists(later):
                    sheets[prefix + scene].append(later)
        key(window, "ctrl+c")
        time.sleep(1.5)
        for i in range(3):
            png = os.path.join(out, "%sshell-after-%d-%s.png" % (prefix, i, name))
            if snap(window, png, shots, "shell-after") and i == 0:
                sheets.setdefault(prefix + "shell", []).append(png)
            time.sleep(0.35)
    finally:
        close(emulator, log)
        shutil.rmtree(work, ignore_errors=True)
    if "menu" not in shots or "start" not in shots:
        return ["the scenes were not taken"]
    shots = {scene: (pictures if scene.startswith("shell") else pictures[0])
             for scene, pictures in shots.items()}
    grid, pairs = measure(shots)
    if grid is None:
        return ["the highlighted item was not found"]
    for what, a, b in pairs:
        lines.append("%-36s %s on %s %6.2f:1" % (what, hexed(a), hexed(b), contrast(a, b)))
    if not palette:
        lines.append(cursor_report(shots, grid))
    return lines


def startup_run(name, window_class, command, binary, out, env):
    """bench/startup_time.py in the emulator, the emulator answering the program."""
    here = os.path.dirname(os.path.abspath(__file__))
    bench = os.path.join(os.path.dirname(here), "bench", "startup_time.py")
    result = os.path.join(out, "startup-%s.txt" % name)
    if os.path.exists(result):
        os.unlink(result)
    program = [sys.executable, bench, "--binary", binary, "--relay", "--runs", "15", "--out",
               result]
    log = open(os.path.join(out, "startup-%s.log" % name), "w")
    emulator = subprocess.Popen(command + program, env=env, stdout=log, stderr=log,
                                start_new_session=True)
    try:
        deadline = time.monotonic() + 120
        while not os.path.exists(result) and time.monotonic() < deadline:
            time.sleep(0.5)
    finally:
        close(emulator, log)
    if not os.path.exists(result):
        return "start-up: no figures came (see startup-%s.log)" % name
    with open(result) as f:
        figures = f.read().splitlines()
    return "start-up: " + (figures[-1].strip() if figures else "no figures")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default="build/sw7240")
    parser.add_argument("--out", default="build-look")
    parser.add_argument("--only", help="a comma-separated list of emulators")
    parser.add_argument("--no-startup", action="store_true", help="leave the start-up timing out")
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
    for name in ("COLORTERM", "TERM", "VTE_VERSION", "KITTY_WINDOW_ID", "TMUX", "SW7240_COLORS"):
        env.pop(name, None)
    env.setdefault("SW7240_STATE", os.path.join(out, "state"))
    os.environ.update(DISPLAY=display)
    report = []
    sheets = {}
    try:
        time.sleep(1.0)
        for name, window_class, command in EMULATORS:
            if wanted and name not in wanted:
                continue
            if not shutil.which(command[0]) or (command[0] == "dbus-run-session" and
                                                not shutil.which(command[1])):
                report.append((name, ["not installed"]))
                continue
            for palette in ("", "contrast"):
                lines = one_run(name, window_class, command, binary, sample, out, env, palette,
                                sheets)
                report.append(("%s%s" % (name, ", contrast" if palette else ""), lines))
            if not args.no_startup:
                report.append((name, [startup_run(name, window_class, command, binary, out, env)]))
        for scene, pngs in sheets.items():
            if pngs:
                tile = "4x3" if len(pngs) > 6 else "3x2"
                run("montage", "-label", "%t", *pngs, "-tile", tile, "-geometry", "+6+6",
                    "-background", "#808080", os.path.join(out, "sheet-%s.png" % scene))
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=10)
    with open(os.path.join(out, "contrast.txt"), "w") as f:
        for name, lines in report:
            for line in lines:
                text = "%-25s %s" % (name, line)
                print(text)
                f.write(text + "\n")
    print("screenshots and contact sheets in " + out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
