#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Export, open and save in real spreadsheet programs, import: gnumeric (ssconvert), LibreOffice
(soffice, headless), openpyxl and pandas. Saving without an edit changes no byte and does not
touch the clone data file; one edit of each kind of cell lands exactly its bytes; spreadsheet
damage is refused with a hint and nothing written."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from optional import need_commands, skip  # noqa: E402
from tmux_screen import Checks, program_arguments  # noqa: E402

# openpyxl and pandas come from Debian's packages, which only Debian's interpreter sees.
try:
    import openpyxl
    import pandas
except ImportError as error:
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != \
            os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3", *sys.argv])
    skip("needs %s (python3-openpyxl, python3-pandas)" % error.name)
need_commands({"ssconvert": "gnumeric", "soffice": "libreoffice-calc-nogui"})
demo = os.path.normpath(os.path.join(here, "..", "..", "tools", "demo_radio.qlx"))

_, program = program_arguments(argparse.ArgumentParser())

checks = Checks()
check = checks.check


def sw(*words):
    return subprocess.run([program, *words], capture_output=True, text=True, timeout=60)


def image_of(path):
    """The 464 bytes of a clone data file."""
    image = bytearray(464)
    with open(path, newline="") as f:
        lines = f.read().split("\r\n")
    for line in lines[1:]:
        if line:
            address = int(line[:4], 16)
            image[address:address + 16] = bytes.fromhex(line[6:])
    return image


def snapshot(path):
    st = os.stat(path)
    with open(path, "rb") as f:
        return f.read(), st.st_mtime_ns


def run_tool(words, what):
    run = subprocess.run(words, capture_output=True, text=True, timeout=120)
    check(run.returncode == 0, "%s: status %d, %s" % (what, run.returncode, run.stderr[-500:]))
    return run.returncode == 0


def soffice(work, convert_to, source, infilter=None):
    """LibreOffice headless with a profile of its own; returns the converted file."""
    out = os.path.join(work, "lo-out")
    os.makedirs(out, exist_ok=True)
    words = ["soffice", "-env:UserInstallation=file://" + os.path.join(work, "lo-profile"),
             "--headless", "--norestore", "--convert-to", convert_to, "--outdir", out]
    if infilter:
        words.append("--infilter=" + infilter)
    if not run_tool(words + [source], "soffice --convert-to " + convert_to):
        return None
    stem = os.path.splitext(os.path.basename(source))[0]
    return os.path.join(out, stem + "." + convert_to.split(":")[0])


# Every column as text, as the README tells users to open a CSV: comma or semicolon
# separated, double quotes, UTF-8, from line 1, column formats 1 to 11 "Text" (2).
TEXT_COLUMNS = "/".join("%d/2" % c for c in range(1, 12))
LO_CSV_IN = {",": "CSV:44,34,76,1," + TEXT_COLUMNS, ";": "CSV:59,34,76,1," + TEXT_COLUMNS}
LO_CSV_OUT = {",": "csv:Text - txt - csv (StarCalc):44,34,76,1", ";":
              "csv:Text - txt - csv (StarCalc):59,34,76,1"}


def unchanged_after(boat, saved, what):
    before = snapshot(boat)
    run = sw("--import", saved, "--into", boat)
    check(run.returncode == 0 and "no cell changed" in run.stdout,
          "%s: import said %r %r" % (what, run.stdout, run.stderr))
    check(snapshot(boat) == before, "%s: the clone data file was touched" % what)


with tempfile.TemporaryDirectory() as work:
    boat = os.path.join(work, "boat.qlx")
    shutil.copyfile(demo, boat)
    original = image_of(boat)
    xlsx = os.path.join(work, "boat.xlsx")
    check(sw("--export", boat, "--xlsx", xlsx).returncode == 0, "export --xlsx")
    csvs = {}
    for separator, name in ((",", "comma"), (";", "semicolon")):
        csvs[separator] = os.path.join(work, "boat-%s.csv" % name)
        check(sw("--export", boat, "--csv", csvs[separator], "--separator", name).returncode == 0,
              "export --separator " + name)

    # --- Open and save, no edit: nothing changes, the file is not touched. ---------------
    unchanged_after(boat, xlsx, "the workbook as exported")

    saved = os.path.join(work, "openpyxl.xlsx")
    openpyxl.load_workbook(xlsx).save(saved)
    unchanged_after(boat, saved, "openpyxl load and save")

    saved = os.path.join(work, "pandas.xlsx")
    # Without a header row: pandas would rename the repeated headings of the two halves.
    sheets = pandas.read_excel(xlsx, sheet_name=None, dtype=str, keep_default_na=False,
                               header=None)
    with pandas.ExcelWriter(saved) as writer:
        for name, frame in sheets.items():
            frame.to_excel(writer, sheet_name=name, index=False, header=False)
    unchanged_after(boat, saved, "pandas read_excel and to_excel")

    saved = os.path.join(work, "gnumeric.xlsx")
    if run_tool(["ssconvert", xlsx, saved], "ssconvert xlsx to xlsx"):
        unchanged_after(boat, saved, "gnumeric xlsx to xlsx")
    lo = soffice(work, "xlsx:Calc MS Excel 2007 XML", xlsx)
    if lo:
        unchanged_after(boat, lo, "LibreOffice xlsx to xlsx")
    for separator, path in csvs.items():
        lo = soffice(work, LO_CSV_OUT[separator], path, LO_CSV_IN[separator])
        if lo:
            unchanged_after(boat, lo, "LibreOffice CSV (%r) with every column text" % separator)

    saved = os.path.join(work, "pandas.csv")
    pandas.read_csv(csvs[","], dtype=str, keep_default_na=False, header=None).to_csv(
        saved, header=False, index=False)
    unchanged_after(boat, saved, "pandas read_csv and to_csv, every column text")

    # A workbook under a CSV name is still a workbook: the content decides.
    disguised = os.path.join(work, "workbook.csv")
    shutil.copyfile(xlsx, disguised)
    unchanged_after(boat, disguised, "a workbook named .csv")

    # --- One edit of each kind of cell lands exactly its bytes. --------------------------
    expected = bytearray(original)
    flags = expected[0x152]
    expected[0x150:0x153] = bytes([141, 0, (flags & 7) | 0x40])  # memory 0: USA 70A
    expected[0x22] |= 0x08                                        # int: channel 1 inhibited
    expected[0x122] |= 0x04                                       # wx: WX 1 locked out
    expected[0x1A2] |= 0x02                                       # HAILER DISABLE
    dsc = [1, 23, 45, 67, 89]
    expected[0x000:0x006] = bytes(dsc + [(255 - sum(dsc)) % 256])  # DSC ID 0123456789
    expected[0x1CE:0x1D0] = (-330 & 0xFFFF).to_bytes(2, "little")  # U TIME DIFFER -5:30
    expected[0x130:0x132] = (12484).to_bytes(2, "little")          # P4 TX 156.05

    def edited(cells):
        """(sheet, cell, value) -> the cells set on the workbook and on the CSV."""
        book = openpyxl.load_workbook(xlsx)
        for sheet, ref, value in cells:
            book[sheet][ref] = value
        path = os.path.join(work, "edited.xlsx")
        book.save(path)
        return path

    edits = [("memory", "B2", "USA 70A"), ("int", "B2", "I"), ("wx", "C2", "L"),
             ("common", "B4", "DISABLE"), ("common", "D6", "0123456789"),
             ("common", "B3", "-05:30"),
             ("int-free", "F20", 156.05)]  # typed as a number, as a user would
    for kind, path in (("workbook", edited(edits)), ):
        target = os.path.join(work, "edit-%s.qlx" % kind)
        shutil.copyfile(demo, target)
        run = sw("--import", path, "--into", target)
        check(run.returncode == 0 and run.stdout.endswith("7 cells changed\n"),
              "%s edits: %r %r" % (kind, run.stdout, run.stderr))
        got = image_of(target)
        differ = [hex(a) for a in range(464) if got[a] != expected[a]]
        check(not differ, "%s edits: bytes differ from the expected at %s" % (kind, differ))

    # The same edits in a CSV, by pandas with every column text.
    frame = pandas.read_csv(csvs[";"], sep=";", dtype=str, keep_default_na=False, header=None)

    def set_csv(screen, row, column, value):
        rows = frame.index[frame[0] == screen]
        frame.iat[rows[row - 1], column] = value

    set_csv("memory", 1, 2, "USA 70A")
    set_csv("int", 1, 2, "I")
    set_csv("wx", 1, 3, "L")
    set_csv("common", 3, 2, "DISABLE")
    set_csv("common", 5, 4, "0123456789")
    set_csv("common", 2, 2, "-05:30")
    set_csv("int-free", 19, 6, "156.05")
    path = os.path.join(work, "edited.csv")
    frame.to_csv(path, sep=";", header=False, index=False)
    target = os.path.join(work, "edit-csv.qlx")
    shutil.copyfile(demo, target)
    run = sw("--import", path, "--into", target)
    check(run.returncode == 0 and run.stdout.endswith("7 cells changed\n"),
          "CSV edits: %r %r" % (run.stdout, run.stderr))
    got = image_of(target)
    differ = [hex(a) for a in range(464) if got[a] != expected[a]]
    check(not differ, "CSV edits: bytes differ from the expected at %s" % differ)

    # --- Spreadsheet damage: refused with a hint, nothing written. -----------------------
    # gnumeric opens a CSV guessing types: the time difference 1:00 becomes 01:00:00.
    damaged = os.path.join(work, "gnumeric.csv")
    if run_tool(["ssconvert", csvs[","], damaged], "ssconvert CSV to CSV"):
        before = snapshot(boat)
        run = sw("--import", damaged, "--into", boat)
        check(run.returncode == 1 and "time of day" in run.stderr,
              "gnumeric CSV damage: %d %r" % (run.returncode, run.stderr))
        check(snapshot(boat) == before, "gnumeric CSV damage: the file was touched")
    lost = edited([("common", "D6", 123456789)])
    before = snapshot(boat)
    run = sw("--import", lost, "--into", boat)
    check(run.returncode == 1 and "leading zero" in run.stderr,
          "a lost leading zero: %d %r" % (run.returncode, run.stderr))
    check(snapshot(boat) == before, "a lost leading zero: the file was touched")
    ods = soffice(work, "ods", xlsx)
    if ods:
        run = sw("--import", ods, "--into", boat)
        check(run.returncode == 1 and "OpenDocument" in run.stderr,
              "an .ods file: %d %r" % (run.returncode, run.stderr))

sys.exit(checks.report())
