#!/usr/bin/env python3
"""make install-files puts the program, the simulator and a clean manual page under DESTDIR."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
source = os.path.normpath(os.path.join(here, "..", ".."))

parser = argparse.ArgumentParser()
parser.add_argument("--binary", required=True)
parser.add_argument("--build-dir", required=True)
args = parser.parse_args()

failures = []
with tempfile.TemporaryDirectory() as dest:
    run = subprocess.run(
        ["make", "-C", source, "--no-print-directory", "install-files",
         "BUILD_DIR=" + os.path.abspath(args.build_dir), "DESTDIR=" + dest, "PREFIX=/opt/sw"],
        capture_output=True, text=True)
    if run.returncode != 0:
        print(run.stdout, run.stderr)
        sys.exit("make install-files failed")
    program = os.path.join(dest, "opt/sw/bin/sw7240")
    page = os.path.join(dest, "opt/sw/share/man/man1/sw7240.1")
    for path, mode in ((program, 0o755), (page, 0o644)):
        if not os.path.isfile(path):
            failures.append("missing " + path)
        elif os.stat(path).st_mode & 0o777 != mode:
            failures.append("%s has mode %o" % (path, os.stat(path).st_mode & 0o777))
    simulator = os.path.join(dest, "opt/sw/bin/sw7240-radio-sim")
    if not os.access(simulator, os.X_OK):
        failures.append("the simulator was not installed")
    elif "--help" not in subprocess.run([simulator, "--help"], capture_output=True,
                                        text=True).stdout:
        failures.append("the installed simulator does not run")
    version = subprocess.run([program, "--version"], capture_output=True, text=True)
    if version.returncode != 0 or not version.stdout.startswith("sw7240 "):
        failures.append("installed program: --version gave %r" % version.stdout)
    # The page renders without a single troff warning and documents every option.
    if shutil.which("groff"):
        lint = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z", page],
                              capture_output=True, text=True)
        if lint.returncode != 0 or lint.stderr:
            failures.append("groff warnings: " + lint.stderr)
        text = subprocess.run(["groff", "-man", "-Tascii", "-P-cbou", page],
                              capture_output=True, text=True).stdout
        help_text = subprocess.run([program, "--help"], capture_output=True, text=True).stdout
        for word in help_text.split():
            if word.startswith("--") and word.rstrip(".,") not in text:
                failures.append("the manual page does not mention " + word)
        for variable in ("SW7240_COM1", "SW7240_DRIVES", "SW7240_PRINTER"):
            if variable not in text:
                failures.append("the manual page does not mention " + variable)

for f in failures:
    print("FAIL:", f)
print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
sys.exit(1 if failures else 0)
