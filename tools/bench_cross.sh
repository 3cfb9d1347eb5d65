#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# make bench-cross: bench/cli_cost.py for the arm64 and armhf Release builds that make check-cross
# left in build-cross/, under qemu-user. The yardsticks, cat and cmp, are Debian's own for the
# same architecture (coreutils and diffutils, fetched with apt-get download) under the same
# qemu, so both sides pay the emulator's start as a Pi pays neither. FILES and ROUNDS as for
# cli_cost.py (200 and 3 here: each emulated process takes tens of milliseconds).
set -euo pipefail
cd "$(dirname "$0")/.."
files=${FILES:-200}
rounds=${ROUNDS:-3}
out=$PWD/build-cross/bench
mkdir -p "$out"
for pair in arm64:aarch64-linux-gnu:aarch64 armhf:arm-linux-gnueabihf:arm; do
  IFS=: read -r arch triplet cpu <<<"$pair"
  program=$PWD/build-cross/$triplet-Release/sw7240
  if [ ! -x "$program" ]; then
    echo "bench-cross: $program is not built; run make check-cross first" >&2
    exit 2
  fi
  root=$out/$arch
  if [ ! -x "$root/bin/cat" ] || [ ! -x "$root/usr/bin/cmp" ]; then
    rm -rf "$root"
    mkdir -p "$root"
    (cd "$root" && apt-get download "coreutils:$arch" "diffutils:$arch" >/dev/null)
    for deb in "$root"/*.deb; do dpkg-deb -x "$deb" "$root"; done
  fi
  mkdir -p "$root/wrap"
  for pair2 in "cat:$root/bin/cat" "cmp:$root/usr/bin/cmp" "sw7240:$program"; do
    printf '#!/bin/sh\nexec qemu-%s %s "$@"\n' "$cpu" "${pair2#*:}" >"$root/wrap/${pair2%%:*}"
    chmod +x "$root/wrap/${pair2%%:*}"
  done
  echo "== $arch under qemu-$cpu"
  PATH="$root/wrap:$PATH" python3 bench/cli_cost.py --binary "$root/wrap/sw7240" \
    --files "$files" --rounds "$rounds"
done
