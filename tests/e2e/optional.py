# SPDX-License-Identifier: GPL-3.0-or-later
"""How a test says that an optional tool it needs is missing: ctest shows it as skipped (exit
status 77), naming what is missing. Where every tool must be there (CI sets
SW7240_REQUIRE_OPTIONAL=1, as make check installs them all), a skip is a failure instead."""
import os
import shutil
import sys

SKIPPED = 77
_skipped_parts = []


def _required():
    return os.environ.get("SW7240_REQUIRE_OPTIONAL") == "1"


def skip(why):
    """Ends the test as skipped, or as failed where nothing may be skipped."""
    if _required():
        print("FAILED: " + why + " (SW7240_REQUIRE_OPTIONAL=1: nothing may be skipped)")
        sys.exit(1)
    print("skipped: " + why)
    sys.exit(SKIPPED)


def missing_commands(packages):
    """The commands of {command: Debian package} that are not on PATH, as "cmd (package)"."""
    return ["%s (%s)" % (command, package) for command, package in packages.items()
            if shutil.which(command) is None]


def need_commands(packages):
    """Skips the whole test unless every command of {command: Debian package} is on PATH."""
    lacking = missing_commands(packages)
    if lacking:
        skip("needs " + ", ".join(lacking))


def skip_part(why):
    """A part of the test cannot run here: the rest goes on, and the test ends as skipped (see
    status) so that ctest does not count a partial run as passed. Where nothing may be skipped,
    the test fails at once."""
    if _required():
        skip(why)
    print("skipped part: " + why)
    _skipped_parts.append(why)


def status(failed):
    """The exit status: 1 when a check failed, else 77 when a part was skipped, else 0."""
    if failed:
        return 1
    if _skipped_parts:
        print("skipped: " + "; ".join(_skipped_parts) + " (the rest passed)")
        return SKIPPED
    return 0
