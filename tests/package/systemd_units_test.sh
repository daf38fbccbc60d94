#!/bin/sh
# The example service and timer, as systemd reads them:
# - systemd-analyze verify, as the README gives it (the unit's file, then
#   the instance: FILE:ALIAS), accepts an instance of each for list names a
#   run takes, escaped as the README says (systemd-escape --template): a
#   dash, a DOS path, a blank, UTF-8, and the longest name a unit name
#   holds; %I gives each back whole;
# - a drop-in for one instance (kestrune@INSTANCE.service.d/, another
#   board directory) is accepted, and read for that instance alone;
# - systemd-analyze security --offline=true rates the service 1.5 or lower,
#   without RemoveIPC=, which would take the board's shared memory;
# - where strace is installed, every system call the unit's run makes (its
#   ExecStart= with its Environment=) is one that SystemCallFilter= allows,
#   and a run whose copy fails ends with status 1 and the failure's line.
# verify checks that the programs a unit runs exist and that its man pages
# are there, so it is given a copy whose paths name the built programs and a
# MANPATH of the built pages; the copy's directory stands for
# /etc/systemd/system, where the template's and the instances' drop-ins are.
#
#   systemd_units_test.sh UNIT_DIR KESTRUNE KESTRUNE_CHECK MAN_DIR KIT_DIR SANITIZED
#
# SANITIZED (ON or OFF): the sanitizers' runtime makes calls of its own and
# cannot run under strace, so the calls are traced in the release build.
set -u
units=$1 kestrune=$2 check=$3 man_dir=$4 kit=$5 sanitized=$6
skip() { echo "SKIPPED: $*"; exit 77; }
command -v systemd-analyze >/dev/null || skip "systemd-analyze is not installed"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestrune-units-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# verify must work at all here (it needs no running systemd, but may lack rights).
printf '[Service]\nType=oneshot\nExecStart=/bin/true\n' > "$scratch/probe.service"
systemd-analyze verify "$scratch/probe.service" >/dev/null 2>&1 ||
  skip "systemd-analyze verify cannot run here: $(systemd-analyze verify "$scratch/probe.service" 2>&1 | head -n 1)"

mkdir -p "$scratch/man" "$scratch/units" "$scratch/bin"
cp -R "$man_dir/." "$scratch/man/"
# The units name their programs unquoted: copies on a path without a blank.
cp "$kestrune" "$check" "$scratch/bin/"
for unit in kestrune@.service kestrune@.timer; do
  sed -e "s#/usr/local/bin/kestrune-check #$scratch/bin/kestrune-check #" \
    -e "s#/usr/local/bin/kestrune #$scratch/bin/kestrune #" \
    "$units/$unit" > "$scratch/units/$unit"
done
grep -q '/usr/local/bin' "$scratch/units/kestrune@.service" &&
  fail "a path in kestrune@.service was not pointed at the built programs"

# verify SERVICE TIMER: what systemd-analyze verify says of the two instances.
verify() {
  SYSTEMD_UNIT_PATH=$scratch/units:/usr/lib/systemd/system MANPATH=$scratch/man \
    systemd-analyze verify "$scratch/units/kestrune@.service:$1" "$scratch/units/kestrune@.timer:$2" 2>&1
}

# The longest instance both unit names hold: kestrune@NAME.service, 255 bytes.
longest=$(printf '%0238d' 0 | tr 0 x)
for name in welcome.lst logon-screens.lst 'C:\BBS\CONFIG\MAINMENU.LST' 'my list.lst' 'écrans-été.lst' "$longest"; do
  service=$(systemd-escape --template=kestrune@.service "$name") || { fail "systemd-escape refused $name"; continue; }
  timer=$(systemd-escape --template=kestrune@.timer "$name")
  [ "$(systemd-escape --unescape --instance "$service")" = "$name" ] || fail "%I of $service is not $name"
  said=$(verify "$service" "$timer") && [ -z "$said" ] || fail "systemd-analyze verify $service: $said"
done
systemd-escape --template=kestrune@.service "x$longest" >/dev/null 2>&1 &&
  fail "a unit name of 256 bytes was taken"

# One list's own drop-in, as the README shows it; a line systemd does not
# know, added to it, is named for that instance and not for another.
one=$(systemd-escape --template=kestrune@.service 'C:\BBS\CONFIG\MAINMENU.LST')
other=$(systemd-escape --template=kestrune@.service welcome.lst)
mkdir "$scratch/units/$one.d"
printf '[Service]\nWorkingDirectory=/srv/bbs2\nReadWritePaths=\nReadWritePaths=/srv/bbs2\n' > "$scratch/units/$one.d/override.conf"
said=$(verify "$one" "${one%.service}.timer") && [ -z "$said" ] ||
  fail "systemd-analyze verify $one with its drop-in: $said"
printf 'KestruneProbe=1\n' >> "$scratch/units/$one.d/override.conf"
verify "$one" "${one%.service}.timer" | grep -qF "$one.d/override.conf:5: Unknown key 'KestruneProbe'" ||
  fail "the drop-in of $one is not read for it: $(verify "$one" "${one%.service}.timer")"
verify "$other" "${other%.service}.timer" | grep -q KestruneProbe && fail "the drop-in of $one is read for $other"

rating=$(systemd-analyze security --offline=true "$scratch/units/kestrune@welcome.lst.service" 2>&1 |
  sed -n 's/^.*Overall exposure level for .*: \([0-9.]*\) .*$/\1/p')
if [ -z "$rating" ]; then
  fail "systemd-analyze security gave no rating: $(systemd-analyze security --offline=true \
    "$scratch/units/kestrune@welcome.lst.service" 2>&1 | tail -n 3)"
elif awk -v r="$rating" 'BEGIN { exit !(r > 1.5) }'; then
  fail "systemd-analyze security rates the service $rating, above 1.5"
fi

# The board's other processes (a BBS run from a login) keep their shared
# memory and semaphores when a run's unit ends.
grep -q '^RemoveIPC=yes' "$scratch/units/kestrune@.service" && fail "the unit removes the board's IPC objects (RemoveIPC=yes)"

# The calls a run makes, traced as the service runs it, against the filter.
if [ "$sanitized" = ON ]; then
  traced="the calls a run makes are traced in the release build"
elif command -v strace >/dev/null; then
  cp -R "$kit/screens" "$kit/rotate.lst" "$scratch/"
  # The unit's own command and environment, %I undone.
  command=$(sed -n 's/^ExecStart=//p' "$scratch/units/kestrune@.service" | sed 's/%I/rotate.lst/g')
  environment=$(sed -n 's/^Environment=//p' "$scratch/units/kestrune@.service")
  (cd "$scratch" && env $environment strace -f -qq -o "$scratch/trace" $command >"$scratch/record") ||
    fail "the traced run failed: $(cat "$scratch/record")"
  cmp -s "$scratch/screens/menu.bbs" "$kit/screens/menu.bbs" && fail "the traced run did not rotate the screens"
  sed -n 's/^[0-9]* *\([a-z0-9_]*\)(.*/\1/p' "$scratch/trace" | sort -u > "$scratch/calls"
  filter=$(sed -n 's/^SystemCallFilter=//p' "$scratch/units/kestrune@.service")
  : > "$scratch/allowed"
  expand() {
    for item in $(systemd-analyze syscall-filter "$1" | sed -n 's/^ \{1,\}\([^# ]\)/\1/p'); do
      case $item in @*) expand "$item" ;; *) echo "$item" >> "$scratch/allowed" ;; esac
    done
  }
  for set in $filter; do expand "$set"; done
  sort -u -o "$scratch/allowed" "$scratch/allowed"
  refused=$(comm -23 "$scratch/calls" "$scratch/allowed" | tr '\n' ' ')
  [ -z "$refused" ] || fail "a run makes calls SystemCallFilter=$filter refuses: $refused"
  traced="$(wc -l < "$scratch/calls") system calls a run makes all allowed"
  # A night whose copy fails fails the unit, with the failure's line: as
  # the unit's account would run it (nobody owning the board, where the
  # test may become it).
  rm "$scratch/screens/menu"[a-d].scr
  as_account=""
  if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
    chmod 755 "$scratch" && chown -R 65534:65534 "$scratch/screens" "$scratch/rotate.lst" &&
      as_account="setpriv --reuid=65534 --regid=65534 --clear-groups"
  fi
  said=$(cd "$scratch" && env -i PATH=/usr/bin:/bin $environment $as_account $command 2>&1 >/dev/null)
  status=$?
  [ "$status" = 1 ] && printf '%s\n' "$said" | grep -q '^kestrune: SCREENS\\MENU[A-D]\.scr: No such file or directory; screens/menu\.scr is left as it was$' ||
    fail "the unit's run with a missing screen: status $status, $said"
else
  traced="strace is not installed: the calls a run makes are not checked"
fi

[ "$failed" = 0 ] && echo "systemd-analyze verify: every instance accepted, one instance's drop-in its own; security: $rating; $traced"
exit $failed
