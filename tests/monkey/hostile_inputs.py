#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Hostile inputs to the real program: clone data files and CSV imports of any content,
files that are no regular files, odd command-line words, and odd values of SW7240_DRIVES,
SW7240_COMn and SW7240_PRINTER.

Every run must end by itself in time with a status of 0, 1 or 2 (the options) or 0 (the
screen, ended by Ctrl+C), never by a signal or a sanitizer report; a failed import leaves
its clone data file as it was; the screen program gives the terminal modes back.

    hostile_inputs.py --binary build-check/sw7240 --build-dir build-check [--seed N]
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import termios

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_monkey import Session, random_key  # noqa: E402

failures = []
runs = 0


def check(what, ok, detail=""):
    if not ok:
        failures.append("%s: %s" % (what, detail))
        sys.stderr.write("FAIL %s: %s\n" % (what, detail[-2000:]))


def run_cli(binary, args, env=None, timeout=30, allowed=(0, 1, 2), cwd=None):
    global runs
    runs += 1
    what = "sw7240 " + " ".join(a if len(a) < 60 else a[:40] + "...(%d)" % len(a) for a in args)
    try:
        p = subprocess.run([binary] + args, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        check(what, False, "did not end in %d s" % timeout)
        return None
    err = p.stderr.decode("latin-1")
    check(what, p.returncode in allowed and "Sanitizer" not in err and "runtime error" not in err,
          "status %d: %s" % (p.returncode, err))
    return p


def screen_session(binary, folder, env, args=(), keys=(), rng=None, settle=0.2):
    """Starts the screen program, types the keys, ends it with Ctrl+C; checks the end."""
    global runs
    runs += 1
    what = "screen %r env %r" % ([a[:40] for a in args],
                                 {k: v[:60] for k, v in env.items() if k.startswith("SW7240")})
    s = Session(binary, folder, env, args=list(args))
    s.wait_for(b"Top Menu")
    s.settle(quiet=settle, limit=10)
    for k in keys:
        if s.proc.poll() is not None:
            break
        os.write(s.master, k)
        s.settle(quiet=0.05, limit=15)
    if rng is not None:
        for _ in range(40):
            if s.proc.poll() is not None:
                break
            os.write(s.master, random_key(rng))
            s.settle()
    alive = s.proc.poll() is None
    if alive:
        # It still answers: a resize redraws.
        s.resize(24, 80)
        s.settle(quiet=0.2, limit=5)
        s.resize(25, 80)
        check(what, bool(s.settle(quiet=0.3, limit=20)), "no redraw after a resize")
        os.write(s.master, b"\x03")
    try:
        status = s.proc.wait(timeout=20)
    except subprocess.TimeoutExpired:
        s.proc.kill()
        status = -999
    s.settle(quiet=0.1, limit=2)
    out = s.output.decode("latin-1")
    check(what, status == 0 and "Sanitizer" not in out and "runtime error" not in out,
          "status %d: %r" % (status, out[-1500:]))
    check(what, termios.tcgetattr(s.slave) == s.modes, "terminal modes changed")
    os.close(s.master)
    os.close(s.slave)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--build-dir", required=True)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--rounds", type=int, default=1, help="random files per kind")
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    rng = random.Random(args.seed)
    folder = tempfile.mkdtemp(prefix="sw7240-hostile-")
    base_env = dict(os.environ)
    base_env.update({"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
                     "SHELL": "/bin/true", "SW7240_DRIVES": "A=" + folder,
                     "SW7240_PRINTER": os.path.join(folder, "print.txt"),
                     "SW7240_STATE": os.path.join(folder, "state"),
                     "SW7240_COM1": "/dev/null", "SW7240_COM2": "/dev/null",
                     "SW7240_COM3": "/dev/null"})
    try:
        def path(name):
            return os.path.join(folder, name)

        boat = path("BOAT.QLX")
        here = os.path.dirname(os.path.abspath(__file__))
        shutil.copy(os.path.join(here, "..", "tables", "pattern.qlx"), boat)
        run_cli(binary, ["--check", boat], allowed=(0,))
        valid = open(boat, "rb").read()
        csv = run_cli(binary, ["--export", boat]).stdout

        # Clone data files: cut, changed, spliced, random; and things that are no file.
        hostile = {"empty.qlx": b"", "eof.qlx": b"\x1a", "nul.qlx": b"\0" * 5000,
                   "long.qlx": b"14280001\r\n" + b"0" * 3000000,
                   "lines.qlx": b"\n" * 1000000, "cr.qlx": valid.replace(b"\r\n", b"\r"),
                   "utf16.qlx": valid.decode("latin-1").encode("utf-16")}
        for r in range(args.rounds):
            hostile["cut%d.qlx" % r] = valid[:rng.randrange(len(valid) + 1)]
            b = bytearray(valid)
            for _ in range(rng.randint(1, 20)):
                b[rng.randrange(len(b))] = rng.randrange(256)
            hostile["flip%d.qlx" % r] = bytes(b)
            i = rng.randrange(len(valid))
            hostile["splice%d.qlx" % r] = valid[:i] + valid[rng.randrange(len(valid)):]
            hostile["random%d.qlx" % r] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 5000)))
        for name, content in hostile.items():
            with open(path(name), "wb") as f:
                f.write(content)
        os.mkfifo(path("fifo.qlx"))
        os.symlink("loop.qlx", path("loop.qlx"))
        os.mkdir(path("dir.qlx"))
        specials = ["fifo.qlx", "loop.qlx", "dir.qlx", "/dev/zero", "/dev/null", "/dev/tty",
                    "/proc/self/mem", "missing.qlx", "", "x" * 5000, "bööt.qlx", "\x7f\x01.qlx"]
        for name in list(hostile) + specials:
            run_cli(binary, ["--check", name if name.startswith("/") or not name else path(name)])
        for name in list(hostile)[:6] + ["fifo.qlx", "/dev/zero", "dir.qlx"]:
            target = path(name) if "/" not in name else name
            run_cli(binary, ["--show", target])
            run_cli(binary, ["--export", target, "--csv", path("out.csv")])
            run_cli(binary, ["--diff", boat, target])

        # CSV imports of hostile content into a copy of the valid file.
        rows = csv.split(b"\n")
        csvs = {"random": bytes(rng.randrange(256) for _ in range(20000)),
                "quote": b'"' + b"a" * 100000, "field": b"x" * 2000000 + b"\n",
                "columns": b",".join([b"1"] * 200000) + b"\n", "lines": b"\n" * 500000,
                "nul": csv.replace(b",", b"\0"), "bom": b"\xef\xbb\xbf" * 1000,
                "cr": csv.replace(b"\n", b"\r"), "header-only": rows[0] + b"\n",
                "dup": csv + csv, "utf16": csv.decode("latin-1").encode("utf-16")}
        for r in range(args.rounds):
            b = bytearray(csv)
            for _ in range(rng.randint(1, 30)):
                b[rng.randrange(len(b))] = rng.choice(b'",\r\n\0x;1 ' + bytes([rng.randrange(256)]))
            csvs["flip%d" % r] = bytes(b)
            shuffled = rows[:]
            rng.shuffle(shuffled)
            csvs["shuffle%d" % r] = b"\n".join(shuffled)
        for name, content in csvs.items():
            with open(path(name + ".csv"), "wb") as f:
                f.write(content)
        os.mkfifo(path("fifo.csv"))
        for source in [path(n + ".csv") for n in csvs] + [path("fifo.csv"), "/dev/zero", folder]:
            into = path("into.qlx")
            shutil.copy(boat, into)
            p = run_cli(binary, ["--import", source, "--into", into])
            if p is not None and p.returncode != 0:
                check("--import %s" % source, open(into, "rb").read() == valid,
                      "a failed import changed the file")
        run_cli(binary, ["--import", path("dup.csv"), "--into", path("dir.qlx")])
        run_cli(binary, ["--import", path("dup.csv"), "--into", "/dev/full"])

        # Odd words for the options.
        odd = ["", "-", "--", "---", "--check=" + boat, "--CHECK", "-check", "--help=1",
               "--check", "--port", "--screen", "--into", "--csv", "--verify", "x" * 100000,
               "bööt", "\udcff\udcfe", "--show", "/EUR", "--version"]
        for _ in range(60):
            words = [rng.choice(odd + [boat, path("out.csv")]) for _ in range(rng.randint(1, 6))]
            if "--clone-in" in words or "--clone-out" in words:
                continue
            run_cli(binary, words)
        run_cli(binary, ["--check"] + [boat] * 5000)
        run_cli(binary, ["--show", boat, "--screen", "x" * 100000])
        run_cli(binary, ["--show", boat, "--screen", "ïnt"])
        run_cli(binary, ["--export", boat, "--csv", "/nonexistent/dir/out.csv"])
        run_cli(binary, ["--export", boat, "--csv", "/dev/full"])
        run_cli(binary, ["--export", boat, "--csv", folder])

        # Clone lines that are no radio: every one fails in time.
        regular = path("regular")
        open(regular, "wb").close()
        os.mkfifo(path("fifo.port"))
        for port in ["/dev/null", "/dev/zero", folder, regular, path("fifo.port"), "", "missing",
                     "/dev/nonexistent", "x" * 5000, "/dev/full"]:
            run_cli(binary, ["--clone-in", path("in.qlx"), "--port", port], timeout=60)
            run_cli(binary, ["--clone-out", boat, "--port", port], timeout=60)
            env = dict(base_env, SW7240_COM1=port)
            run_cli(binary, ["--clone-in", path("in.qlx")], env=env, timeout=60)

        # The screen program: odd command-line words, each a file it tries to load.
        esc, enter = b"\x1b", b"\r"
        for words in (["x" * 100000], ["bööt"], ["-x"], ["-"], ["\udcff\udcfe"], ["a"] * 3000,
                      [path("fifo.qlx")], [path("long.qlx")], [path("random0.qlx")], ["/dev/zero"],
                      ["dir"], ["\x1b[2J\x1b]0;title\x07"], ["A:" + "\\" * 3000], ["/USA", "/UK"]):
            screen_session(binary, folder, base_env, args=words, keys=[esc, b"M", b"C", esc])

        # File > Load of each hostile file by its typed name, one after another in one run.
        load = []
        for name in list(hostile) + ["fifo.qlx", "loop.qlx", "dir.qlx"]:
            load += [esc, b"F", b"L", b"\x1b[H"] + [b"\x1b[3~"] * 8
            load += [bytes([c]) for c in name.encode()] + [enter, enter, esc, esc, esc]
        screen_session(binary, folder, base_env, keys=load)

        # Odd environments; Load, Print and Clone In/Out are tried in each.
        tour = [esc, b"F", b"L", enter, b"\x1b[B", enter, enter, esc, esc, esc,
                esc, b"P", b"C", esc, esc, esc, b"C", b"I", esc, esc, esc, b"C", b"O", esc, esc]
        drives = ["", ";;;", "=", "A", "A=", "A=relative", "1=/tmp", "AA=/tmp", "A=/nonexistent",
                  "A=/etc/passwd", "C=", "a=" + folder, "A=" + folder + ";" * 1000,
                  ";".join("%s=%s" % (chr(65 + i), folder) for i in range(26)) * 3,
                  "A=" + folder + "/" + "x" * 5000, "Ä=/tmp", "A=/proc", "A=/dev",
                  "C=" + folder + ";C=/"]
        for d in drives:
            screen_session(binary, folder, dict(base_env, SW7240_DRIVES=d), keys=tour)
        for port in ["", "/dev/zero", folder, regular, path("fifo.port"), "relative", "x" * 5000,
                     "/dev/tty"]:
            screen_session(binary, folder, dict(base_env, SW7240_COM1=port, SW7240_COM2=port),
                           keys=tour)
        os.mkfifo(path("fifo.prn"))
        for printer in ["/", folder, "/nonexistent/dir/p", "/dev/full", path("fifo.prn"),
                        "/dev/nonexistent", "relative-destination", "x" * 5000, "dëst", "-", " ",
                        "/dev/null", "/dev/tty"]:
            screen_session(binary, folder, dict(base_env, SW7240_PRINTER=printer), keys=tour)
        # A random walk on top, in an environment where everything is odd.
        screen_session(binary, folder, dict(base_env, SW7240_DRIVES="A=relative;D=/proc",
                                            SW7240_COM1=folder, SW7240_PRINTER="/dev/full"),
                       keys=tour, rng=rng)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("hostile inputs: seed %d, %d runs, %d failures" % (args.seed, runs, len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
