#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Tries the program without a radio: starts the radio simulator on a pseudo-terminal, runs the
# program in this terminal with the simulator as COM1, and stops the simulator when the
# program ends. Arguments go to the program. Works from any directory.
#
# After the program ends it shows what the simulator's radio holds, if a Clone Out reached it.
# Set SW7240_DEMO_RADIO to a clone data file to start the simulated radio with its memory
# instead of the sample in tools/demo_radio.qlx (empty: all zeros).
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
program="$build/sw7240"
sim="$build/radio_sim"
if [ ! -x "$sim" ]; then
  echo "demo: $sim is not built; run 'make build' first" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/sw7240-demo.XXXXXX")
sim_pid=
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# The simulated radio starts with a sample memory (channels, DSC ID, free frequencies),
# so the first Clone In shows something.
radio=${SW7240_DEMO_RADIO-$here/tools/demo_radio.qlx}
load=()
if [ -n "$radio" ]; then load=(--load "$radio"); fi
"$sim" "${load[@]}" --save "$work/RADIO.QLX" >"$work/device" 2>"$work/radio_sim.log" &
sim_pid=$!
for _ in $(seq 50); do
  [ -s "$work/device" ] && break
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
device=$(head -n 1 "$work/device" 2>/dev/null)
if [ -z "$device" ]; then
  echo "demo: the radio simulator did not start:" >&2
  cat "$work/radio_sim.log" >&2
  exit 1
fi

status=0
SW7240_COM1="$device" "$program" "$@" || status=$?

echo "The simulated radio on $device:"
sed 's/^radio_sim: /  /' "$work/radio_sim.log"
if [ -s "$work/RADIO.QLX" ]; then
  echo "Its memory now (clone data file):"
  tr -d '\r' <"$work/RADIO.QLX" | sed 's/^/  /'
fi
exit "$status"
