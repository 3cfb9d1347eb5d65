#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and tests the plain CMake configurations a user or packager may choose: gcc and clang;
# Debug, Release and RelWithDebInfo; with and without Debian's hardening flags. Prints one line
# per configuration and exits non-zero when any failed.
#
#   tools/build_matrix.sh [--werror] [--no-tests] [--only PATTERN] [BUILD_ROOT]
#
# BUILD_ROOT (default build-matrix) holds one folder per configuration and its logs. PATTERN picks
# configurations by name, e.g. "clang-*" or "gcc-Release-debian". Not part of make check: the
# whole matrix takes a while.
set -uo pipefail
cd "$(dirname "$0")/.."

werror=OFF
tests=1
only='*'
while [ $# -gt 0 ]; do
  case "$1" in
    --werror) werror=ON ;;
    --no-tests) tests=0 ;;
    --only) only="$2"; shift ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done
root="${1:-build-matrix}"
mkdir -p "$root"
jobs=$(nproc 2>/dev/null || echo 2)

# Debian's flags as debhelper hands them to CMake, which reads no CPPFLAGS of its own: the
# preprocessor flags (_FORTIFY_SOURCE) go into CFLAGS and CXXFLAGS.
debian_env() {
  local cppflags
  cppflags=$(dpkg-buildflags --get CPPFLAGS)
  echo "CFLAGS=$(dpkg-buildflags --get CFLAGS) $cppflags"
  echo "CXXFLAGS=$(dpkg-buildflags --get CXXFLAGS) $cppflags"
  echo "LDFLAGS=$(dpkg-buildflags --get LDFLAGS)"
}

failed=0
printf '%-32s %-10s %-10s %s\n' configuration build ctest seconds
for compiler in gcc clang; do
  for type in Debug Release RelWithDebInfo; do
    for flags in plain debian; do
      name="$compiler-$type-$flags"
      # shellcheck disable=SC2053
      [[ $name == $only ]] || continue
      dir="$root/$name"
      rm -rf "$dir"
      start=$(date +%s)
      env_args=(CFLAGS= CXXFLAGS= LDFLAGS=)
      [ "$flags" = debian ] && mapfile -t env_args < <(debian_env)
      if [ "$compiler" = gcc ]; then env_args+=(CC=gcc CXX=g++); else env_args+=(CC=clang CXX=clang++); fi
      build=ok
      result=-
      if ! env "${env_args[@]}" cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
             -DSW7240_WERROR="$werror" >"$root/$name.configure.log" 2>&1 ||
         ! cmake --build "$dir" -j "$jobs" -- -k 0 >"$root/$name.build.log" 2>&1; then
        build=FAILED
        failed=1
      elif [ "$tests" = 1 ]; then
        if ctest --test-dir "$dir" --output-on-failure -j "$jobs" >"$root/$name.ctest.log" 2>&1; then
          result=ok
        else
          result=FAILED
          failed=1
        fi
      fi
      # Warnings are kept on; count them even when they are not errors.
      warnings=$(grep -c 'warning:' "$root/$name.build.log" 2>/dev/null)
      printf '%-32s %-10s %-10s %s (%s warnings)\n' "$name" "$build" "$result" \
        $(($(date +%s) - start)) "${warnings:-0}"
    done
  done
done
exit $failed
