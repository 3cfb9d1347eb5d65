#!/usr/bin/env bash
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
