#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The options of the real binary: a progress bar on a terminal and none elsewhere, Ctrl+C
ending a Clone In with no file written, the exit statuses; a fleet of simulated radios, each
with identities of its own, programmed and read side by side, its report, its progress line
within the terminal's width, and Ctrl+C during its read-backs."""
import argparse
import csv
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from optional import skip  # noqa: E402
from tmux_screen import Checks, keep_state_out_of_home  # noqa: E402

try:
    import pexpect
except ImportError:
    skip("needs pexpect (python3-pexpect)")

parser = argparse.ArgumentParser()
parser.add_argument("--binary", required=True)
parser.add_argument("--build-dir", required=True)
args = parser.parse_args()
program = os.path.abspath(args.binary)
simulator = os.path.join(os.path.abspath(args.build_dir), "radio_sim")

keep_state_out_of_home()

checks = Checks()
check = checks.check


def start_simulator(*extra, log=None):
    sim = subprocess.Popen([simulator, *extra], stdout=subprocess.PIPE,
                           stderr=open(log, "w") if log else subprocess.DEVNULL, text=True)
    return sim, sim.stdout.readline().strip()


def clone_file(path, seed, dsc=None, atis=None):
    """A clone data file of a pattern, with the DSC ID and ATIS ID given (ten digits) or off."""
    image = bytearray((a * 7 + seed) % 256 for a in range(464))
    for address, digits in ((0x000, dsc), (0x010, atis)):
        identity = [int(digits[i:i + 2]) for i in range(0, 10, 2)] if digits else [0] * 5
        identity.append((255 - sum(identity)) % 256 if digits else 0)
        image[address:address + 6] = bytes(identity)
    with open(path, "w", newline="") as f:
        f.write("14280001\r\n")
        for block in range(29):
            f.write("%04X10%s\r\n" % (block * 16, image[block * 16:block * 16 + 16].hex().upper()))
    return bytes(image)


def image_of(path):
    with open(path, newline="") as f:
        return bytes.fromhex("".join(line[6:].strip() for line in f.readlines()[1:]))


def with_identities(image, radio):
    """The file's image with the radio's identity bytes."""
    return radio[0:6] + image[6:16] + radio[16:22] + image[22:]


def fleet(work):
    """Three radios with identities of their own (the last one's off) and the file of another
    vessel: each keeps its own identities, unless --same-identity; the report; a fleet Clone In
    into a folder; Ctrl+C during the read-backs at line speed."""
    boat = os.path.join(work, "fleet.qlx")
    image = clone_file(boat, 1, "2440000010", "9244000001")
    identities = [("2111234560", "9211123456"), ("2119876540", None), (None, None)]
    radios, sims, ports, logs = [], [], [], []
    env = dict(os.environ, SW7240_STATE=os.path.join(work, "state"))
    try:
        for i, (dsc, atis) in enumerate(identities):
            memory = os.path.join(work, "radio%d.qlx" % i)
            radios.append(clone_file(memory, 50 + i, dsc, atis))
            logs.append(os.path.join(work, "radio%d.log" % i))
            sim, device = start_simulator("--speed", "0", "--load", memory, "--save",
                                          os.path.join(work, "stored%d.qlx" % i), log=logs[-1])
            sims.append(sim)
            ports.append(device)
        words = [w for p in ports for w in ("--port", p)]
        report = os.path.join(work, "fleet.csv")
        run = subprocess.run([program, "--clone-out", boat, *words, "--verify", "--report", report],
                             capture_output=True, text=True, timeout=60, env=env)
        check(run.returncode == 0, "fleet: status %d, %r" % (run.returncode, run.stderr))
        check(run.stdout.endswith("3 radios: 3 written, 3 verified, 0 failed\n"),
              "fleet: %r" % run.stdout)
        for i, radio in enumerate(radios):
            stored = image_of(os.path.join(work, "stored%d.qlx" % i))
            check(stored == with_identities(image, radio),
                  "fleet: radio %d does not hold the file with its own identities" % i)
        with open(report, newline="") as f:
            rows = list(csv.DictReader(f))
        check([(r["Port"], r["Result"], r["DSC ID"], r["ATIS ID"], r["Verify"]) for r in rows] == [
            (ports[0], "written", "2111234560", "9211123456", "verified"),
            (ports[1], "written", "2119876540", "OFF", "verified"),
            (ports[2], "written", "OFF", "OFF", "verified")], "fleet: report rows %r" % rows)
        check(all(image_of(r["Backup"]) == radios[i] for i, r in enumerate(rows)),
              "fleet: the backups are not the radios' memories")

        same = subprocess.run([program, "--clone-out", boat, *words, "--same-identity"],
                              capture_output=True, text=True, timeout=60, env=env)
        check(same.returncode == 0, "same identity: %r" % same.stderr)
        check(all(image_of(os.path.join(work, "stored%d.qlx" % i)) == image for i in range(3)),
              "same identity: a radio does not hold the file's identities")

        folder = os.path.join(work, "read")
        os.mkdir(folder)
        read = subprocess.run([program, "--clone-in", folder, *words], capture_output=True,
                              text=True, timeout=60, env=env)
        check(read.returncode == 0, "fleet clone in: %r" % read.stderr)
        # Every radio now has the file's DSC ID: each file is named by it and its port.
        names = ["2440000010-%s.qlx" % p[len("/dev/"):].replace("/", "-") for p in ports]
        check(sorted(os.listdir(folder)) == sorted(names), "fleet clone in: files %r, not %r" % (
            sorted(os.listdir(folder)), names))
    finally:
        for sim in sims:
            stop(sim)

    # At line speed: Ctrl+C once every radio is written stops the read-backs only.
    sims, ports = [], []
    try:
        for i in range(3):
            sim, device = start_simulator("--load", os.path.join(work, "radio%d.qlx" % i),
                                          log=logs[i])
            sims.append(sim)
            ports.append(device)
        run = subprocess.Popen([program, "--clone-out", boat, "--verify",
                                *[w for p in ports for w in ("--port", p)]],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        end = time.monotonic() + 30
        while time.monotonic() < end and not all(
                "Clone Out stored" in open(log).read() for log in logs):
            time.sleep(0.05)
        run.send_signal(signal.SIGINT)
        out, err = run.communicate(timeout=30)
        check(run.returncode == 1, "Ctrl+C in the read-backs: status %s" % run.returncode)
        check(out.endswith("3 radios: 3 written, 0 verified, 0 failed; reading back stopped on "
                           "3 radios\n"), "Ctrl+C in the read-backs: %r" % out)
        check(err.endswith("sw7240: stopped: 3 of 3 radios written, 0 verified\n"),
              "Ctrl+C in the read-backs: %r" % err)
    finally:
        for sim in sims:
            stop(sim)


def fleet_progress(work):
    """32 radios on a terminal of 80 columns, then of COLUMNS=50: every progress line fits."""
    sims, ports = [], []
    try:
        for i in range(32):
            sim, device = start_simulator("--speed", "38400",
                                          "--load", os.path.join(work, "radio%d.qlx" % (i % 3)))
            sims.append(sim)
            ports.append(device)
        words = [w for p in ports for w in ("--port", p)]
        for columns, env in ((80, {}), (50, {"COLUMNS": "50"})):
            child = pexpect.spawn(program, ["--clone-out", os.path.join(work, "fleet.qlx"), *words],
                                  encoding="utf-8", timeout=60, dimensions=(25, 80),
                                  env=dict(os.environ, SW7240_STATE="", **env))
            child.expect(pexpect.EOF)
            child.close()
            shown = child.before.replace("\x1b[K", "").replace("\r\n", "\n")
            lines = [part for line in shown.split("\n") for part in line.split("\r")]
            progress = [line for line in lines if " run" in line or "r " in line[:8]]
            check(child.exitstatus == 0, "32 radios: status %s" % child.exitstatus)
            check(progress and all(len(line) < columns for line in progress),
                  "32 radios at %d columns: %r" % (columns, max(progress or [""], key=len)))
            check(any("s left" in line for line in progress),
                  "32 radios at %d columns: no time left in %r" % (columns, progress[-3:]))
    finally:
        for sim in sims:
            stop(sim)


def stop(process):
    process.send_signal(signal.SIGTERM)
    process.wait(timeout=10)


with tempfile.TemporaryDirectory() as work:
    # A clone data file for the simulated radio: header and 29 blocks of a pattern.
    radio = os.path.join(work, "radio.qlx")
    with open(radio, "w", newline="") as f:
        f.write("14280001\r\n")
        for block in range(29):
            data = "".join("%02X" % ((block * 16 + i) * 7 % 256) for i in range(16))
            f.write("%04X10%s\r\n" % (block * 16, data))

    # At the real line speed the transfer takes a few seconds: long enough to watch.
    sim, device = start_simulator("--load", radio)
    try:
        target = os.path.join(work, "bar.qlx")
        child = pexpect.spawn(program, ["--clone-in", target, "--port", device],
                              encoding="utf-8", timeout=20)
        child.expect(r"Clone In \S+ \[[#.]{20}\] \d+/29, \d+ s left")
        child.expect(pexpect.EOF)
        child.close()
        check(child.exitstatus == 0, "clone in on a terminal: status %s" % child.exitstatus)
        check(open(target, newline="").read() == open(radio, newline="").read(),
              "clone in on a terminal: the file differs from the radio")

        quiet = subprocess.run([program, "--clone-in", os.path.join(work, "quiet.qlx"),
                                "--port", device], capture_output=True, text=True, timeout=20)
        check(quiet.returncode == 0 and quiet.stderr == "",
              "clone in without a terminal: status %d, stderr %r" % (quiet.returncode,
                                                                     quiet.stderr))
        check(quiet.stdout == "%s: Clone In done, %s written\n" % (
            device, os.path.join(work, "quiet.qlx")), "result line: %r" % quiet.stdout)

        # Ctrl+C mid-way: the transfer ends, no file is written, the port is free again.
        interrupted = os.path.join(work, "interrupted.qlx")
        run = subprocess.Popen([program, "--clone-in", interrupted, "--port", device],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        time.sleep(1.0)
        run.send_signal(signal.SIGINT)
        out, err = run.communicate(timeout=10)
        check(run.returncode == 1, "Ctrl+C: status %s" % run.returncode)
        check("Clone In stopped after block" in err and "was not written" in err,
              "Ctrl+C: stderr %r" % err)
        check(not os.path.exists(interrupted), "Ctrl+C: a file was written")
        time.sleep(2.5)  # the radio finishes sending into the void
        again = subprocess.run([program, "--clone-in", os.path.join(work, "again.qlx"),
                                "--port", device], capture_output=True, text=True, timeout=20)
        check(again.returncode == 0, "after Ctrl+C the port works: %r" % again.stderr)
    finally:
        stop(sim)

    fleet(work)
    fleet_progress(work)

    # A name with control characters reaches the terminal escaped.
    hostile = os.path.join(work, "\x1b[2J\x1b]0;owned\x07.qlx")
    run = subprocess.run([program, "--check", hostile], capture_output=True, text=True)
    check(run.returncode == 1 and "\x1b" not in run.stderr and "$'" in run.stderr,
          "control characters in a name: %r" % run.stderr)
    before = open(radio, "rb").read()
    same = subprocess.run([program, "--export", radio, "--csv", radio], capture_output=True,
                          text=True)
    check(same.returncode == 1 and "is the same file as" in same.stderr
          and open(radio, "rb").read() == before, "export into its own input: %r" % same.stderr)

    for words, status, stream, text in (
            (["--help"], 0, "out", "--clone-out FILE.QLX"),
            (["--version"], 0, "out", "sw7240 "),
            (["--diff", radio], 2, "err", "usage: sw7240 --diff A.QLX B.QLX"),
            (["--check", os.path.join(work, "none.qlx")], 1, "err", "File not found"),
            (["--check", radio], 0, "out", "complete, 29 blocks"),
            (["--diff", radio, radio], 0, "out", ""),
    ):
        run = subprocess.run([program, *words], capture_output=True, text=True, timeout=20)
        shown = run.stdout if stream == "out" else run.stderr
        check(run.returncode == status and text in shown,
              "%s: status %d, %r" % (" ".join(words), run.returncode, shown))

sys.exit(checks.report())
