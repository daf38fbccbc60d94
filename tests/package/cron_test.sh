#!/bin/sh
# The example crontab's lines, run as cron runs them: by /bin/sh -c, in an
# empty environment but cron's own variables and the crontab's, as an
# unprivileged account (nobody) owning the board.  What a line prints is
# what cron mails:
# - a clean night: nothing, from the check and the run; the log gets the
#   run's record line, which names the entry drawn and what each screen holds;
#   the example logrotate file puts it aside, and the next night's record
#   begins a new one;
# - a list with an error: the check's error line;
# - a full disk: the check's errors, foreseen; a run's line for each failure,
#   naming the screen and the cause; the log gets the record with the
#   screens kept.
# The lines are taken as they stand but for the board's directory, the
# list's name, the programs' directory and the random sleep, which are dropped.
#
#   cron_test.sh SOURCE_DIR KESTRUNE KESTRUNE_CHECK
set -u
source=$1 kestrune=$2 check=$3
skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "running the line as another account takes root"
for tool in setpriv unshare iconv shuf logrotate; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
# A scratch directory the account can reach (the tree may be in a 0700 home).
scratch=$(mktemp -d /tmp/kestrune-cron-XXXXXX)
chmod 755 "$scratch"
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }
mkdir "$scratch/bin" "$scratch/board"
cp "$kestrune" "$check" "$scratch/bin/"
board=$scratch/board

crontab=$source/examples/cron/crontab
variables=$(grep '^[A-Z_]*=' "$crontab")
lines=$(grep -v '^#' "$crontab" | grep -v '^[A-Z_]*=' | grep .)
[ "$(printf '%s\n' "$lines" | wc -l)" = 2 ] || { fail "the crontab holds other than a check and a run: $lines"; exit 1; }
# cron ends the command at a % that is not written \% (what follows is its input).
printf '%s\n' "$lines" | sed 's/\\%//g' | grep -q % && fail "a line has a % that cron would cut it at"
# A line's command, as the scratch board runs it.
command_of() {
  printf '%s\n' "$lines" | grep -- "$1" | cut -d' ' -f6- | sed -e 's/\\%/%/g' -e 's/^sleep \$(shuf -i 0-3599 -n 1); //' \
    -e "s#/usr/local/bin/#$scratch/bin/#g" -e "s#/srv/bbs#$board#g" -e 's/welcome\.lst/rotate.lst/g'
}
check_line=$(command_of kestrune-check)
run_line=$(command_of 'bin/kestrune ')
case "$check_line$run_line" in
  *"$scratch/bin/kestrune-check"*"$scratch/bin/kestrune rotate.lst"*) ;;
  *) fail "the lines were not pointed at the scratch board: $check_line / $run_line" ;;
esac

# What cron would mail for COMMAND: its output, run as nobody from / with
# cron's environment and the crontab's variables; SETUP first, as root, in
# the same process (a mount namespace).
cron() {
  unshare -m sh -c "$setup"'
    cd / && exec env -i HOME="$1" LOGNAME=nobody SHELL=/bin/sh PATH=/usr/bin:/bin $3 \
      setpriv --reuid=65534 --regid=65534 --clear-groups /bin/sh -c "$2" 2>&1' sh "$board" "$1" "$variables"
}
setup=:
kit() {
  rm -rf "$board/screens" "$board/rotate.lst"
  cp -R "$source/examples/screens" "$source/examples/rotate.lst" "$board/"
  printf 'old screen\r\n' > "$board/screens/menu.bbs"
  chown -R 65534:65534 "$board"
}
log_lines() { [ -f "$board/kestrune.log" ] && wc -l < "$board/kestrune.log" || echo 0; }
dated='^[0-9]\{4\}-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] rotate\.lst: entry [1-4], SCREENS\\MENU[A-D] (line [4-7]): '
held='screens/menu\.bbs holds screens/menu\([a-d]\)\.bbs; screens/menu\.scr holds screens/menu\1\.scr$'

kit
mail=$(cron "$check_line")$(cron "$run_line")
[ -z "$mail" ] || fail "a clean night mailed: $mail"
drawn=$(sed -n "s#$dated$held#\1#p" "$board/kestrune.log")
[ "$(log_lines)" = 1 ] && [ -n "$drawn" ] || fail "the log after a clean night: $(cat "$board/kestrune.log" 2>&1)"
cmp -s "$board/screens/menu.bbs" "$board/screens/menu$drawn.bbs" && cmp -s "$board/screens/menu.scr" "$board/screens/menu$drawn.scr" ||
  fail "the screens do not hold the entry the log names ($drawn)"

# The example logrotate file, pointed at the board: the log is put aside,
# and the next night's record begins a new one, the account's.
sed -e "s#/srv/bbs#$board#" -e 's/ bbs bbs$/ nobody nogroup/' "$source/examples/logrotate/kestrune" > "$scratch/logrotate.conf"
said=$(logrotate -f -s "$scratch/logrotate.state" "$scratch/logrotate.conf" 2>&1) || fail "logrotate: $said"
[ -s "$board/kestrune.log.1" ] && [ "$(log_lines)" = 0 ] || fail "logrotate left the log as it was: $said"
mail=$(cron "$run_line")
[ -z "$mail" ] && [ "$(log_lines)" = 1 ] && [ "$(stat -c %u "$board/kestrune.log")" = 65534 ] ||
  fail "the night after logrotate: $mail, $(ls -ln "$board")"

# An error: the check's finding is mailed.
kit
rm "$board/screens/menub.scr"
mail=$(cron "$check_line")
[ "$mail" = 'rotate.lst:5: entry 2: SCREENS\MENUB.scr: no such file (looked for screens/MENUB.scr)' ] ||
  fail "a list with an error mailed: $mail"

# A full disk under the screens: each failure's line is mailed, the record logged.
kit
setup='mount -t tmpfs -o size=64k,uid=65534,gid=65534 tmpfs "$1/screens" || exit 99
  cp -R "$1/../screens.kit/." "$1/screens/" && dd if=/dev/zero of="$1/screens/fill" bs=1k 2>/dev/null
  chown -R 65534:65534 "$1/screens";'
cp -R "$board/screens" "$scratch/screens.kit"
mail=$(cron "$run_line")
status=$?
if [ "$status" = 99 ]; then
  echo "no private tmpfs here: the full disk is not tried"
else
  [ "$mail" = "$(printf '%s\n%s' 'kestrune: screens/menu.bbs: No space left on device; the old screen is kept' \
    'kestrune: screens/menu.scr: No space left on device; the old screen is kept')" ] || fail "a run on a full disk mailed: $mail"
  tail -n 1 "$board/kestrune.log" | grep -q "${dated}screens/menu\.bbs is left as it was; screens/menu\.scr is left as it was$" ||
    fail "the log after a run on a full disk: $(tail -n 1 "$board/kestrune.log")"
  # The check before the night foresees it: each entry's two copies, mailed, as a run fails both.
  mail=$(cron "$check_line")
  [ "$(printf '%s\n' "$mail" | grep -c '^rotate\.lst:[4-7]: entry [1-4]: .* the copy fails (No space left on device)')" = 8 ] &&
    [ "$(printf '%s\n' "$mail" | wc -l)" = 8 ] || fail "the check on a full disk mailed: $mail"
fi
[ "$failed" = 0 ] && echo "the crontab's lines as nobody: a clean night mails nothing and logs the entry up, an error and a full disk mail their lines"
exit $failed
