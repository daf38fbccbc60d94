#!/bin/sh
# The example crontab's line, run as cron runs it: by /bin/sh -c, in an
# empty environment but cron's own variables, as an unprivileged account
# (nobody) owning the board.  What the line prints is what cron mails:
# - a clean run, and a list with warnings alone: nothing; the log gets a
#   dated line;
# - a list with an error: kestrune-check's error, and no run;
# - a full disk: kestrune-check's errors, foreseen, and no run;
# - a run whose copies fail on a disk without an inode for the stand-in,
#   which the check does not foresee: the run's own messages, not the
#   banner; the log gets the dated line and the messages.
# The line is taken as it stands but for the board's directory, the list's
# name, the programs' directory and the random sleep, which are dropped.
#
#   cron_test.sh SOURCE_DIR KESTRUNE KESTRUNE_CHECK
set -u
source=$1 kestrune=$2 check=$3
skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "running the line as another account takes root"
for tool in setpriv unshare iconv shuf; do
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

line=$(grep -v '^#' "$source/examples/cron/crontab" | grep -v '^[A-Z]*=' | grep .)
[ "$(printf '%s\n' "$line" | wc -l)" = 1 ] || { fail "the crontab holds other than one line: $line"; exit 1; }
line=$(printf '%s\n' "$line" | cut -d' ' -f6-)
# cron ends the command at a % that is not written \% (what follows is its input).
printf '%s\n' "$line" | sed 's/\\%//g' | grep -q % && fail "the line has a % that cron would cut it at"
command=$(printf '%s\n' "$line" | sed -e 's/\\%/%/g' -e 's/^sleep \$(shuf -i 0-3599 -n 1) && //' \
  -e "s#/usr/local/bin/#$scratch/bin/#g" -e "s#/srv/bbs#$board#g" -e 's/welcome\.lst/rotate.lst/g')
[ "$command" != "$(printf '%s\n' "$line" | sed 's/\\%/%/g')" ] || fail "the line was not pointed at the scratch board"

# What cron would mail: the line's output, run as nobody from / with cron's
# environment; SETUP first, as root, in the same process (a mount namespace).
cron() {
  unshare -m sh -c "$setup"'
    cd / && exec env -i HOME="$1" LOGNAME=nobody SHELL=/bin/sh PATH=/usr/bin:/bin \
      setpriv --reuid=65534 --regid=65534 --clear-groups /bin/sh -c "$2" 2>&1' sh "$board" "$command"
}
setup=:
kit() {
  rm -rf "$board/screens" "$board/rotate.lst"
  cp -R "$source/examples/screens" "$source/examples/rotate.lst" "$board/"
  printf 'old screen\r\n' > "$board/screens/menu.bbs"
  chown -R 65534:65534 "$board"
}
log_lines() { [ -f "$board/kestrune.log" ] && wc -l < "$board/kestrune.log" || echo 0; }
dated='^[0-9]\{4\}-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] kestrune rotate\.lst$'

kit
mail=$(cron)
[ -z "$mail" ] || fail "a clean run mailed: $mail"
cmp -s "$board/screens/menu.bbs" "$board/screens/menua.bbs" || cmp -s "$board/screens/menu.bbs" "$board/screens/menub.bbs" ||
  cmp -s "$board/screens/menu.bbs" "$board/screens/menuc.bbs" || cmp -s "$board/screens/menu.bbs" "$board/screens/menud.bbs" ||
  fail "the line's run did not rotate the screens"
[ "$(log_lines)" = 1 ] && tail -n 1 "$board/kestrune.log" | grep -q "$dated" ||
  fail "the log after a clean run: $(cat "$board/kestrune.log" 2>&1)"

# Warnings alone (the mode keyword on the count's line): no mail, a run.
kit
printf '4 BOTH\r\nSCREENS\\MENU\r\nSCREENS\\MENUA\r\nSCREENS\\MENUB\r\nSCREENS\\MENUC\r\nSCREENS\\MENUD\r\n' > "$board/rotate.lst"
mail=$(cron)
[ -z "$mail" ] || fail "a list with warnings alone mailed: $mail"
[ "$(log_lines)" = 2 ] || fail "a list with warnings alone was not run"

# An error: the check's finding is mailed and stops the line.
kit
rm "$board/screens/menub.scr"
mail=$(cron)
[ "$mail" = 'rotate.lst:5: entry 2: SCREENS\MENUB.scr: no such file (looked for screens/MENUB.scr)' ] ||
  fail "a list with an error mailed: $mail"
[ "$(log_lines)" = 2 ] || fail "a list with an error was run"

# A full disk under the screens: the check foresees that no stand-in fits,
# its errors are mailed and no run is made.
kit
setup='mount -t tmpfs -o size=64k,uid=65534,gid=65534 tmpfs "$1/screens" || exit 99
  cp -R "$1/../screens.kit/." "$1/screens/" && dd if=/dev/zero of="$1/screens/fill" bs=1k 2>/dev/null
  chown -R 65534:65534 "$1/screens";'
cp -R "$board/screens" "$scratch/screens.kit"
mail=$(cron)
status=$?
failure='Error Copying Files, Check your Config file.)'
if [ "$status" = 99 ]; then
  echo "no private tmpfs here: the full disk is not tried"
else
  [ "$(printf '%s\n' "$mail" | grep -c '^rotate\.lst:[4-7]: entry [1-4]: .* the copy fails (No space left on device)')" = 4 ] &&
    [ "$(printf '%s\n' "$mail" | wc -l)" = 4 ] || fail "a full disk mailed: $mail"
  [ "$(log_lines)" = 2 ] || fail "a run was made on a full disk"
  # Blocks to spare but no inode for a stand-in: the run's own messages
  # are mailed and logged.
  setup='mount -t tmpfs -o size=64k,nr_inodes=11,uid=65534,gid=65534 tmpfs "$1/screens" || exit 99
    cp -R "$1/../screens.kit/." "$1/screens/" && chown -R 65534:65534 "$1/screens";'
  mail=$(cron)
  [ "$mail" = "$(printf '%s\n%s' "$failure" "$failure")" ] || fail "a run without an inode mailed: $mail"
  tail -n 3 "$board/kestrune.log" | head -n 1 | grep -q "$dated" && [ "$(tail -n 2 "$board/kestrune.log")" = "$(printf '%s\n%s' "$failure" "$failure")" ] ||
    fail "the log after a run without an inode: $(tail -n 3 "$board/kestrune.log")"
fi
[ "$failed" = 0 ] && echo "the crontab's line as nobody: a clean run and warnings mail nothing, an error, a full disk foreseen and a run that fails mail their messages, each run a dated log line"
exit $failed
