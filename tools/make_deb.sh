#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# make deb: the Debian source and binary packages of what this clone holds (the last commit and
# any change not committed yet), built by debian/rules in build-deb/ and checked by lintian.
# SOURCE_DATE_EPOCH, when unset, is the time of the last commit, so that two builds of one
# commit give the same bytes. Arguments go to dpkg-buildpackage (-a arm64 builds for arm64).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v git >/dev/null && git rev-parse --git-dir >/dev/null 2>&1 || {
  echo "make deb: not a git clone; run dpkg-buildpackage -us -uc -b in the source folder" >&2
  exit 2
}
version=$(dpkg-parsechangelog -S Version)
upstream=${version%-*}
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
tree=$(git stash create)
tree=${tree:-HEAD}

out=build-deb
rm -rf "$out"
mkdir -p "$out/sw7240-$upstream"
# The upstream tarball holds everything but debian/, which the package's own tarball holds.
git archive --format=tar --prefix="sw7240-$upstream/" "$tree" -- . ':(exclude)debian' |
  gzip -9n >"$out/sw7240_$upstream.orig.tar.gz"
git archive --format=tar "$tree" | tar -x -C "$out/sw7240-$upstream"
(
  cd "$out/sw7240-$upstream"
  DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-} parallel=$(nproc)" dpkg-buildpackage -us -uc "$@"
)
changes=$(ls "$out"/sw7240_"$version"_*.changes)
lintian --fail-on warning --info "$changes"
echo "Packages: $(ls "$out"/*.deb | tr '\n' ' ')"
