# SPDX-License-Identifier: GPL-3.0-or-later
"""How a test says that an optional tool it needs is missing: ctest shows it as skipped (exit
status 77), naming what is missing. Where every tool must be there (CI sets
SW7240_REQUIRE_OPTIONAL=1, as make check installs them all), a skip is a failure instead."""
import os
import sys

SKIPPED = 77


def skip(why):
    """Ends the test as skipped, or as failed where nothing may be skipped."""
    if os.environ.get("SW7240_REQUIRE_OPTIONAL") == "1":
        print("FAILED: " + why + " (SW7240_REQUIRE_OPTIONAL=1: nothing may be skipped)")
        sys.exit(1)
    print("skipped: " + why)
    sys.exit(SKIPPED)
