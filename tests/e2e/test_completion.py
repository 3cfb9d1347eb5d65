#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The bash completion made at build time: every option --help prints, the screen names after
--screen, clone data files or CSV files where the option wants them; and a real Tab in an
interactive bash."""
import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from optional import skip_part  # noqa: E402
from tmux_screen import Checks  # noqa: E402

try:
    import pexpect
except ImportError:
    pexpect = None

parser = argparse.ArgumentParser()
parser.add_argument("--binary", required=True)
parser.add_argument("--build-dir", required=True)
args = parser.parse_args()
completion = os.path.join(os.path.abspath(args.build_dir), "completion", "sw7240")

help_text = subprocess.run([args.binary, "--help"], capture_output=True, text=True).stdout
options = sorted({w.rstrip(".,]") for w in help_text.split() if re.match(r"--[a-z]", w)})
screens = re.search(r"\nScreens[^\n]*\n +([^\n]+)", help_text).group(1).split(", ")

checks = Checks()
check = checks.check


def complete(folder, *words):
    """COMPREPLY of the completion for the command line `sw7240 WORDS`, the last word being
    the one completed, as bash splits it (a word "=" of its own after an option)."""
    script = ('source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _sw7240; '
              'printf "%s\\n" "${COMPREPLY[@]}"')
    run = subprocess.run(["bash", "--norc", "--noprofile", "-c", script, "bash", completion,
                          "sw7240", *words], cwd=folder, capture_output=True, text=True)
    if run.returncode != 0 or run.stderr:
        check(False, "sw7240 %s: exit %d, %s" % (" ".join(words), run.returncode, run.stderr))
    return sorted(line for line in run.stdout.split("\n") if line)


with tempfile.TemporaryDirectory() as folder:
    for name in ("boat.qlx", "RADIO.QLX", "plan.csv", "notes.txt", "Plan.xlsx"):
        open(os.path.join(folder, name), "w").close()
    os.mkdir(os.path.join(folder, "sub"))
    clone_files = ["RADIO.QLX", "boat.qlx", "sub"]
    csv_files = ["plan.csv", "sub"]

    check(len(options) > 10 and screens[0] == "memory", "--help lists options and screens")
    cases = [
        (["--"], options),
        (["--screen", ""], sorted(screens)),
        (["--show", "--screen", "usa"], ["usa", "usa-free", "usa-private"]),
        (["--screen", "=", ""], sorted(screens)),
        (["--screen", "=", "int-"], ["int-free", "int-private"]),
        (["--show", ""], clone_files),
        (["--clone-out", "b"], ["boat.qlx"]),
        (["--screen", "wx", "--show", ""], clone_files),
        (["--show", "--screen", "wx", ""], clone_files),
        (["--show", "boat.qlx", ""], []),
        (["--import", ""], ["Plan.xlsx", "plan.csv", "sub"]),
        (["--export", "boat.qlx", "--xlsx", ""], ["Plan.xlsx", "sub"]),
        (["--export", "boat.qlx", "--separator", "s"], ["semicolon"]),
        (["--clone-out", "--keep-identity", ""], clone_files),
        (["--clone-out", "boat.qlx", "--same-identity", "--report", ""], csv_files),
        (["--import", "plan.csv", "--into", ""], clone_files),
        (["--export", "boat.qlx", "--csv", ""], csv_files),
        (["--diff", "boat.qlx", ""], clone_files),
        (["--diff", "boat.qlx", "RADIO.QLX", ""], []),
        (["--clone-out", "boat.qlx", "--verify", "--port", "n"], ["notes.txt"]),
        (["--clone-out", "boat.qlx", "--port", "p"], ["plan.csv"]),
        ([""], clone_files),
        (["/U"], ["/UK", "/USA"]),
    ]
    for words, expected in cases:
        got = complete(folder, *words)
        check(got == expected, "sw7240 %s<Tab>: %s, expected %s" % (" ".join(words), got, expected))

    # A real Tab: bash loads the file, readline completes the word and marks folders with "/".
    if pexpect is None:
        skip_part("a real Tab in bash: needs pexpect (python3-pexpect)")
    else:
        rc = os.path.join(folder, "rc")
        with open(rc, "w") as f:
            f.write("PS1='$ '\nbind 'set enable-bracketed-paste off'\nsource %s\n" % completion)
            f.write('sw7240() { echo "ran sw7240 $*"; }\n')
        shell = pexpect.spawn("bash", ["--rcfile", rc, "--noprofile", "-i"], cwd=folder,
                              env=dict(os.environ, TERM="dumb"), encoding="utf-8", timeout=10)
        try:
            shell.expect_exact("$ ")
            shell.sendline("complete -p sw7240")
            shell.expect_exact("complete -F _sw7240 sw7240")
            shell.expect_exact("$ ")
            shell.send("sw7240 --scr\t")
            shell.send("usa-p\t su\t\n")
            shell.expect_exact("\r\nran sw7240 --screen usa-private sub/\r\n")
            check(True, "a real Tab")
        except (pexpect.TIMEOUT, pexpect.EOF):
            check(False, "a real Tab in bash: the shell showed %r" % shell.before)
        finally:
            shell.close(force=True)

sys.exit(checks.report())
