#!/usr/bin/env bash
# Starts the program in this terminal. Once the radio simulator is built it is started on a
# pseudo-terminal first and the program is pointed at it as COM1.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
exec "$here/build/sw7240" "$@"
