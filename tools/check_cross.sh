#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# make check-cross: the program for the Raspberry Pi's two Debian architectures, arm64 and armhf,
# built with Debian's cross toolchains (cmake/debian-cross.cmake), Release and Debug, warnings as
# errors; the in-process tests run under qemu-user, and what the program writes (--show, --export
# as CSV and as a workbook, a Clone In from the native simulator) is compared with the native
# build's, byte for byte. The packages come from make check-cross; the folders are build-cross/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
out=build-cross
mkdir -p "$out"
failures=()
fail() {
  echo "check-cross: FAILED: $*" >&2
  failures+=("$*")
}

echo "== native Release (the reference)"
cmake -S . -B "$out/native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSW7240_TESTS=OFF >/dev/null
cmake --build "$out/native" -j "$jobs" --target sw7240 radio_sim >/dev/null

sample=tools/demo_radio.qlx
# What a build writes, in folder $2, run through $1 (the emulator, empty for the native build).
outputs() {
  local run=$1 program=$2 dir=$3
  rm -rf "$dir"
  mkdir -p "$dir"
  $run "$program" --show "$sample" >"$dir/show.txt"
  $run "$program" --export "$sample" --csv "$dir/export.csv"
  $run "$program" --export "$sample" --separator semicolon --csv "$dir/export-semicolon.csv"
  $run "$program" --export "$sample" --xlsx "$dir/export.xlsx"
  "$out/native/radio_sim" --speed 0 --load "$sample" >"$dir/device" 2>"$dir/sim.log" &
  local sim=$!
  for _ in $(seq 50); do [ -s "$dir/device" ] && break; sleep 0.1; done
  SW7240_STATE="$dir/state" $run "$program" --clone-in "$dir/clone-in.qlx" \
    --port "$(head -n 1 "$dir/device")" </dev/null >"$dir/clone-in.log" 2>&1 || true
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  rm -f "$dir/device" "$dir/sim.log"
}
outputs "" "$out/native/sw7240" "$out/native/outputs"
if [ ! -s "$out/native/outputs/clone-in.qlx" ]; then
  cat "$out/native/outputs/clone-in.log" >&2
  echo "check-cross: the native Clone In from the simulator failed" >&2
  exit 1
fi

# A workbook's parts, one after the other, without docProps/core.xml (its time of writing).
workbook_parts() {
  python3 -c '
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for name in sorted(z.namelist()):
        if name != "docProps/core.xml":
            sys.stdout.buffer.write(name.encode() + b"\n" + z.read(name))' "$1"
}

for triplet in aarch64-linux-gnu arm-linux-gnueabihf; do
  for type in Release Debug; do
    dir=$out/$triplet-$type
    echo "== $triplet $type"
    start=$(date +%s)
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DSW7240_WERROR=ON \
      -DCMAKE_TOOLCHAIN_FILE=cmake/debian-cross.cmake -DSW7240_CROSS="$triplet" >"$dir.log" 2>&1 ||
      { tail -n 20 "$dir.log" >&2; fail "$triplet $type: configure"; continue; }
    if ! cmake --build "$dir" -j "$jobs" >>"$dir.log" 2>&1; then
      grep -E 'error|warning' "$dir.log" | head -n 20 >&2
      fail "$triplet $type: build"
      continue
    fi
    built=$(date +%s)
    run=$(sed -n 's/^SW7240_QEMU:FILEPATH=//p' "$dir/CMakeCache.txt")
    if ! (cd "$dir" && ctest -L in-process -j "$jobs" --output-on-failure --timeout 600 \
          >ctest.log 2>&1); then
      grep -E 'Failed|\*\*\*|tests passed' "$dir/ctest.log" | head -n 30 >&2
      fail "$triplet $type: in-process tests under $run"
    fi
    grep -E 'tests passed|Total Test time' "$dir/ctest.log" || true
    tested=$(date +%s)
    outputs "$run" "$dir/sw7240" "$dir/outputs"
    for f in show.txt export.csv export-semicolon.csv clone-in.qlx; do
      cmp -s "$out/native/outputs/$f" "$dir/outputs/$f" || fail "$triplet $type: $f differs from the native build's"
    done
    cmp -s <(workbook_parts "$out/native/outputs/export.xlsx") \
      <(workbook_parts "$dir/outputs/export.xlsx") ||
      fail "$triplet $type: export.xlsx differs from the native build's"
    echo "$triplet $type: built in $((built - start)) s, tested under qemu in $((tested - built)) s," \
      "outputs compared"
  done
done

if [ ${#failures[@]} -gt 0 ]; then
  printf 'check-cross: %s\n' "${failures[@]}" >&2
  exit 1
fi
echo "check-cross: arm64 and armhf, Release and Debug: built, tested under qemu, outputs as native"
