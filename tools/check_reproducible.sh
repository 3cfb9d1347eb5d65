#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# make check-reproducible: the packages of the last commit built twice, in two clones at paths
# of different lengths, one after the other, must be byte-identical (.deb, -dbgsym .deb and the
# source package). Not part of make check: two package builds.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$PWD/build-repro
rm -rf "$out"
mkdir -p "$out"
commit=$(git rev-parse HEAD)
for clone in a "a-clone-at-a-longer-path"; do
  git clone -q --no-local "$PWD" "$out/$clone"
  git -C "$out/$clone" checkout -q "$commit"
  echo "== make deb in $out/$clone"
  (cd "$out/$clone" && tools/make_deb.sh >"$out/$clone.log" 2>&1) ||
    { tail -n 20 "$out/$clone.log" >&2; exit 1; }
done
status=0
for file in "$out"/a/build-deb/*.deb "$out"/a/build-deb/*.dsc "$out"/a/build-deb/*.tar.*; do
  name=$(basename "$file")
  if cmp -s "$file" "$out/a-clone-at-a-longer-path/build-deb/$name"; then
    echo "same: $name"
  else
    echo "check-reproducible: FAILED: $name differs between the two builds" >&2
    status=1
  fi
done
[ "$status" = 0 ] && echo "check-reproducible: the packages of $commit are byte-identical"
exit "$status"
