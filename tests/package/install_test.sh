#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian package on a clean Debian 12 (debootstrap, minbase) in a chroot, uses what
# it installed, and removes it again. Needs root and the network, and takes minutes: not part of
# make check. Run after make deb:
#
#   tests/package/install_test.sh [PACKAGE.deb]
#
# The fresh system is kept as a tarball in build-chroot/ (make deb starts build-deb/ anew) and
# unpacked anew for every run;
# --fresh makes it again. DEBIAN_MIRROR chooses the mirror (default deb.debian.org).
set -euo pipefail
cd "$(dirname "$0")/../.."

fresh=0
if [ "${1:-}" = --fresh ]; then
  fresh=1
  shift
fi
deb=${1:-$(ls build-deb/sw7240_*.deb 2>/dev/null | tail -n 1)}
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
  echo "install_test: no package; run make deb first or name the .deb" >&2
  exit 2
fi
if [ "$(id -u)" != 0 ]; then
  echo "install_test: debootstrap and chroot need root" >&2
  exit 2
fi
for tool in debootstrap chroot; do
  command -v "$tool" >/dev/null || { echo "install_test: $tool not found (apt-get install $tool)" >&2; exit 2; }
done
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
work=build-chroot/install-test
tarball=build-chroot/bookworm-minbase.tar
root=$work/root
mkdir -p "$work"

mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT

if [ "$fresh" = 1 ] || [ ! -f "$tarball" ]; then
  echo "== debootstrap bookworm (minbase) from $mirror"
  rm -rf "$work/bootstrap"
  debootstrap --variant=minbase bookworm "$work/bootstrap" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log" >&2; exit 1; }
  tar -C "$work/bootstrap" -cf "$tarball" .
  rm -rf "$work/bootstrap"
fi
rm -rf "$root"
mkdir -p "$root"
tar -C "$root" -xf "$tarball"
for fs in proc dev dev/pts; do
  case $fs in
    proc) mount -t proc proc "$root/proc" ;;
    *) mount --bind "/$fs" "$root/$fs" ;;
  esac
  mounted+=("$root/$fs")
done
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
name=$(basename "$deb")

echo "== apt install ./$name"
chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive bash -euo pipefail -c "
  cd /tmp
  apt-get update -q >/dev/null
  apt-get install -y -q -o Dpkg::Use-Pty=0 ./$name
"

echo "== what it installed"
chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin bash -euo pipefail -c '
  sw7240 --version
  sw7240-radio-sim --help | head -n 1
  test -f /usr/share/man/man1/sw7240.1.gz && test -f /usr/share/man/man1/sw7240-radio-sim.1.gz
  test -f /usr/share/doc/sw7240/copyright && test -f /usr/share/doc/sw7240/changelog.Debian.gz
  zcat /usr/share/doc/sw7240/README.md.gz | head -n 1 | grep -qx "# sw7240"
  bash -c "source /usr/share/bash-completion/completions/sw7240; complete -p sw7240"
  # A Clone In from the simulated radio on a pseudo-terminal, then the file it wrote.
  sw7240-radio-sim --speed 0 >/tmp/device 2>/tmp/sim.log &
  sim=$!
  for _ in $(seq 50); do [ -s /tmp/device ] && break; sleep 0.1; done
  sw7240 --clone-in /tmp/radio.qlx --port "$(head -n 1 /tmp/device)" </dev/null
  kill $sim
  wait $sim || true
  sw7240 --check /tmp/radio.qlx
  echo "clone in from the simulator: $(wc -c </tmp/radio.qlx) bytes"
'

echo "== apt remove sw7240"
chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
  apt-get remove -y -q -o Dpkg::Use-Pty=0 sw7240
left=()
while read -r path; do
  path=${path#.}
  [ -n "$path" ] && [ -e "$root$path" ] && [ ! -d "$root$path" ] && left+=("$path")
done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t)
status=$(chroot "$root" dpkg-query -W -f='${db:Status-Abbrev}' sw7240 2>/dev/null || true)
if [ ${#left[@]} -gt 0 ] || [[ $status == ii* ]]; then
  echo "install_test: FAILED: after apt remove: status '$status', files left: ${left[*]}" >&2
  exit 1
fi
echo "install_test: passed: installed, used and removed on a clean Debian 12 ($name)"
