#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A dealer's fleet and a shared machine, on the real binary. 128 simulated radios written with
--backup --verify and --report: every backup the report names exists afterwards, in a history
that held 200 older copies. 128 radios read with the soft limit of open files at 64 (the
program raises it to the hard one), and with the hard limit at 64 too (the radios run in turns,
said once): all read. 256 radios on the default limits (soft 1024). Output through another
user's symbolic link in a sticky folder that everyone may write is refused, naming the link and
its owner, and the target stays as it was (as root: only root can plant another user's link)."""
import argparse
import csv
import os
import resource
import shutil
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_screen import Checks, keep_state_out_of_home  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("--binary", required=True)
parser.add_argument("--build-dir", required=True)
args = parser.parse_args()
program = os.path.abspath(args.binary)
simulator = os.path.join(os.path.abspath(args.build_dir), "radio_sim")
source = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
BOAT = os.path.join(source, "tests/radio/data/known_image.qlx")

keep_state_out_of_home()
checks = Checks()
check = checks.check


class Fleet:
    """count simulated radios at full speed, each holding BOAT."""

    def __init__(self, count):
        self.radios = [subprocess.Popen([simulator, "--speed", "0", "--load", BOAT],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
                       for _ in range(count)]
        self.ports = [radio.stdout.readline().strip() for radio in self.radios]

    def words(self):
        return [word for port in self.ports for word in ("--port", port)]

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for radio in self.radios:
            radio.terminate()
        for radio in self.radios:
            radio.wait(timeout=10)


def run(words, state, limits=None):
    def limited():
        if limits:
            resource.setrlimit(resource.RLIMIT_NOFILE, limits)
    return subprocess.run([program, *words], env=dict(os.environ, SW7240_STATE=state),
                          capture_output=True, text=True, preexec_fn=limited, timeout=600)


def backups_named_in_the_report(work):
    state = os.path.join(work, "state-report")
    os.mkdir(state, 0o700)
    for i in range(200):  # older copies: the fleet's own must not push its backups out
        with open(os.path.join(state, "20240101T000000Z_from-radio_old_OFF_%d.QLX" % (i + 1)), "w") as f:
            f.write("x")
    report = os.path.join(work, "report.csv")
    with Fleet(128) as fleet:
        done = run(["--clone-out", BOAT, "--backup", "--verify", "--report", report, *fleet.words()], state)
    check(done.returncode == 0, "128 radios with --verify: status %d, %s" % (done.returncode, done.stderr[-500:]))
    with open(report, newline="") as f:
        rows = list(csv.DictReader(f))
    backups = [row["Backup"] for row in rows]
    check(len(rows) == 128 and all(row["Verify"] == "verified" for row in rows),
          "128 radios with --verify: report %r" % rows[:2])
    missing = [b for b in backups if not b or not os.path.exists(b)]
    check(not missing, "%d of the 128 backups in the report do not exist, e.g. %r" % (len(missing), missing[:2]))
    check(len(set(backups)) == 128, "the report names %d backups for 128 radios" % len(set(backups)))
    kept = [n for n in os.listdir(state) if n.endswith(".QLX")]
    check(len(kept) == 3 * 128, "the history holds %d copies, not the fleet's 384" % len(kept))
    check("more than the 200 it keeps" in done.stderr, "over the cap, nothing said: %r" % done.stderr)


def open_file_limits(work):
    hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
    cases = [("soft limit 64", (64, hard), False), ("soft and hard limit 64", (64, 64), True),
             ("the default limits, 256 radios", (1024, hard), False)]
    for name, limits, in_turns in cases:
        if hard != resource.RLIM_INFINITY and limits[1] > hard:
            limits = (min(limits[0], hard), hard)
        count = 256 if "256" in name else 128
        folder = os.path.join(work, name.replace(" ", "-").replace(",", ""))
        os.mkdir(folder)
        with Fleet(count) as fleet:
            done = run(["--clone-in", folder, *fleet.words()], os.path.join(work, "state-" + os.path.basename(folder)),
                       limits)
        check(done.returncode == 0 and "%d radios: %d read, 0 failed" % (count, count) in done.stdout,
              "%s: status %d, %s %s" % (name, done.returncode, done.stdout[-200:], done.stderr[-300:]))
        check(len(os.listdir(folder)) == count, "%s: %d files for %d radios" % (name, len(os.listdir(folder)), count))
        check(("they run" in done.stderr) == in_turns, "%s: standard error says %r" % (name, done.stderr))


def links_of_another_user(work):
    """Root's output through a link that nobody planted in a sticky folder: refused."""
    if os.geteuid() != 0:
        print("skipped another user's link in a sticky folder: not root")
        return
    private = os.path.join(work, "private")
    os.mkdir(private, 0o700)
    target = os.path.join(private, "precious.qlx")
    shutil.copy(BOAT, target)  # a clone data file: --import reads it before it writes
    shared = tempfile.mkdtemp(prefix="sw7240-sticky-")
    os.chmod(shared, 0o1777)
    try:
        csv_file = os.path.join(work, "boat.csv")
        # Other cells than the target's: --import has something to write.
        subprocess.run([program, "--export", os.path.join(source, "tests/tables/pattern.qlx"), "--csv",
                        csv_file], check=True)
        with Fleet(1) as fleet:
            outputs = [("--export --csv", lambda link: ["--export", BOAT, "--csv", link]),
                       ("--export --xlsx", lambda link: ["--export", BOAT, "--xlsx", link]),
                       ("--import --into", lambda link: ["--import", csv_file, "--into", link]),
                       ("--clone-in FILE", lambda link: ["--clone-in", link, *fleet.words()]),
                       ("--report", lambda link: ["--clone-in", os.path.join(work, "in.qlx"),
                                                  *fleet.words(), "--report", link])]
            for name, words in outputs:
                link = os.path.join(shared, "out")
                os.symlink(target, link)
                os.lchown(link, 65534, 65534)
                done = run(words(link), os.path.join(work, "state-links"))
                check(done.returncode == 1, "%s through nobody's link: status %d" % (name, done.returncode))
                check("the symbolic link %s belongs to nobody" % link in done.stderr,
                      "%s through nobody's link: standard error says %r" % (name, done.stderr))
                with open(target, "rb") as f, open(BOAT, "rb") as boat:
                    check(f.read() == boat.read(), "%s through nobody's link replaced the target" % name)
                check(stat.S_ISLNK(os.lstat(link).st_mode), "%s: the link is gone" % name)
                check(os.listdir(shared) == ["out"], "%s left %r in the sticky folder" % (name, os.listdir(shared)))
                os.unlink(link)
    finally:
        shutil.rmtree(shared, ignore_errors=True)


if not os.path.exists(simulator):
    print("skipped: needs", simulator)
    sys.exit(0)
work = tempfile.mkdtemp(prefix="sw7240-fleet-")
try:
    for scenario in (backups_named_in_the_report, open_file_limits, links_of_another_user):
        try:
            scenario(work)
        except (AssertionError, OSError, subprocess.SubprocessError) as e:
            checks.failures.append("%s: %s" % (scenario.__name__, e))
finally:
    shutil.rmtree(work, ignore_errors=True)
sys.exit(checks.report())
