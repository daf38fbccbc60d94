#!/bin/sh
# systemd-analyze verify accepts the example service and timer.  verify
# checks that the programs a unit runs exist and that its man pages are
# there, so it is given a copy whose paths name the built programs and a
# MANPATH of the built pages.
#
#   systemd_units_test.sh UNIT_DIR KESTRUNE KESTRUNE_CHECK MAN_DIR
set -u
units=$1 kestrune=$2 check=$3 man_dir=$4
skip() { echo "SKIPPED: $*"; exit 77; }
command -v systemd-analyze >/dev/null || skip "systemd-analyze is not installed"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestrune-units-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# verify must work at all here (it needs no running systemd, but may lack rights).
printf '[Service]\nType=oneshot\nExecStart=/bin/true\n' > "$scratch/probe.service"
systemd-analyze verify "$scratch/probe.service" >/dev/null 2>&1 ||
  skip "systemd-analyze verify cannot run here: $(systemd-analyze verify "$scratch/probe.service" 2>&1 | head -n 1)"

mkdir -p "$scratch/man/man1" "$scratch/units" "$scratch/bin"
cp -R "$man_dir/." "$scratch/man/"
# The units name their programs unquoted: copies on a path without a blank.
cp "$kestrune" "$check" "$scratch/bin/"
for unit in kestrune@.service kestrune@.timer; do
  sed -e "s#/usr/local/bin/kestrune-check #$scratch/bin/kestrune-check #" \
    -e "s#/usr/local/bin/kestrune #$scratch/bin/kestrune #" \
    "$units/$unit" > "$scratch/units/$unit"
done
grep -q '/usr/local/bin' "$scratch/units/kestrune@.service" && {
  echo "FAILED: a path in kestrune@.service was not pointed at the built programs"; exit 1; }

# An instance of each template, as `systemctl enable kestrune@welcome.lst.timer` makes.
if MANPATH=$scratch/man systemd-analyze verify \
     "$scratch/units/kestrune@welcome.lst.service" "$scratch/units/kestrune@welcome.lst.timer" \
     > "$scratch/verify.out" 2>&1 && [ ! -s "$scratch/verify.out" ]; then
  echo "systemd-analyze verify: kestrune@.service and kestrune@.timer accepted"
  exit 0
fi
echo "FAILED: systemd-analyze verify:"
cat "$scratch/verify.out"
exit 1
