#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks every C++ source of src/, tests/, tools/, fuzz/ and bench/ against .clang-format and
# lists each place that differs. The tree is formatted with Debian 12's clang-format 14; other
# versions format some constructs differently, so a different one is only used with a warning.
#   tools/check_format.sh         check
#   tools/check_format.sh --fix   reformat the files in place
set -euo pipefail
cd "$(dirname "$0")/.."

format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "check_format: clang-format not found (Debian package clang-format)" >&2
  exit 1
fi
version=$("$format" --version | sed -n 's/.*version \([0-9]*\).*/\1/p')
if [ "$version" != 14 ]; then
  echo "check_format: warning: $format is version $version; the tree is formatted with 14" >&2
fi

mapfile -d '' files < <(find src tests tools fuzz bench -type f \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' -o -name '*.hpp' \) -print0 | sort -z)
if [ "${1:-}" = --fix ]; then
  "$format" -i "${files[@]}"
  exit 0
fi
if ! "$format" --dry-run --Werror "${files[@]}"; then
  echo "check_format: the files above differ from .clang-format; tools/check_format.sh --fix" \
       "reformats them" >&2
  exit 1
fi
echo "check_format: ${#files[@]} files match .clang-format"

# Every source file names its licence in its first lines (after a #! line).
tag='SPDX-License-Identifier: GPL-3.0-or-later'
mapfile -t sources < <(git ls-files -- src tests tools fuzz bench cmake data man packaging debian \
  '*.txt' '*.py' '*.sh' Makefile .ci | grep -v -e '^tests/fuzz/corpus/' -e '^tests/fuzz/crashes/' \
  -e '^tests/e2e/screens/' -e '\.qlx$' -e '\.gitkeep$' -e '^debian/changelog$' \
  -e '^debian/copyright$' -e '^debian/source/format$' | sort -u)
missing=0
for f in "${sources[@]}"; do
  [ -f "$f" ] || continue
  if ! head -n 3 "$f" | grep -qF "$tag"; then
    echo "check_format: $f: no '$tag' line at the top" >&2
    missing=1
  fi
done
[ "$missing" = 0 ] || exit 1
echo "check_format: ${#sources[@]} files name their licence"
