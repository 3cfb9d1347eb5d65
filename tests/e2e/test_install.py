#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""make install-files puts the program, the simulator, clean manual pages, the bash completion,
README, copyright and change log under DESTDIR and PREFIX."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
source = os.path.normpath(os.path.join(here, "..", ".."))
sys.path.insert(0, here)
from optional import skip_part, status  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("--binary", required=True)
parser.add_argument("--build-dir", required=True)
args = parser.parse_args()


def output(command):
    return subprocess.run(command, capture_output=True, text=True).stdout


failures = []
with tempfile.TemporaryDirectory() as dest:
    run = subprocess.run(
        ["make", "-C", source, "--no-print-directory", "install-files",
         "BUILD_DIR=" + os.path.abspath(args.build_dir), "DESTDIR=" + dest, "PREFIX=/opt/sw"],
        capture_output=True, text=True)
    if run.returncode != 0:
        print(run.stdout, run.stderr)
        sys.exit("make install-files failed")
    prefix = os.path.join(dest, "opt/sw")
    program = os.path.join(prefix, "bin/sw7240")
    simulator = os.path.join(prefix, "bin/sw7240-radio-sim")
    page = os.path.join(prefix, "share/man/man1/sw7240.1")
    simulator_page = os.path.join(prefix, "share/man/man1/sw7240-radio-sim.1")
    completion = os.path.join(prefix, "share/bash-completion/completions/sw7240")
    documents = [os.path.join(prefix, "share/doc/sw7240", name)
                 for name in ("README.md", "copyright", "changelog")]
    for path, mode in [(program, 0o755), (simulator, 0o755), (page, 0o644),
                       (simulator_page, 0o644), (completion, 0o644)] + \
            [(d, 0o644) for d in documents]:
        if not os.path.isfile(path):
            failures.append("missing " + path)
        elif os.stat(path).st_mode & 0o777 != mode:
            failures.append("%s has mode %o" % (path, os.stat(path).st_mode & 0o777))
    if os.access(simulator, os.X_OK) and "--help" not in output([simulator, "--help"]):
        failures.append("the installed simulator does not run")
    version = subprocess.run([program, "--version"], capture_output=True, text=True)
    if version.returncode != 0 or not version.stdout.startswith("sw7240 "):
        failures.append("installed program: --version gave %r" % version.stdout)
    # Both pages carry the version --version names, filled in by the build, and no placeholder.
    for manual in (page, simulator_page):
        if os.path.isfile(manual):
            with open(manual) as f:
                heading = next((line for line in f if line.startswith(".TH ")), "")
            if '"%s"' % version.stdout.strip() not in heading or "@" in heading:
                failures.append("%s: %r does not name %r"
                                % (os.path.basename(manual), heading, version.stdout.strip()))
    # The pages render without a single troff warning and document every option.
    if not shutil.which("groff"):
        skip_part("the manual pages' troff check: needs groff (groff-base)")
    else:
        for manual, binary, variables in (
                (page, program, ("SW7240_COM1", "SW7240_DRIVES", "SW7240_PRINTER")),
                (simulator_page, simulator, ("SW7240_COM1",))):
            if not os.path.isfile(manual) or not os.access(binary, os.X_OK):
                continue
            lint = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z", manual],
                                  capture_output=True, text=True)
            if lint.returncode != 0 or lint.stderr:
                failures.append("groff warnings in %s: %s" % (manual, lint.stderr))
            text = output(["groff", "-man", "-Tascii", "-P-cbou", manual])
            for word in output([binary, "--help"]).split():
                if word.startswith("--") and word.rstrip(".,") not in text:
                    failures.append("%s does not mention %s" % (os.path.basename(manual), word))
            for variable in variables:
                if variable not in text:
                    failures.append("%s does not mention %s"
                                    % (os.path.basename(manual), variable))

for f in failures:
    print("FAIL:", f)
print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
sys.exit(status(failures))
