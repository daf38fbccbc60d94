#!/bin/sh
# `make install DESTDIR=... PREFIX=...` puts the programs, the man pages and
# the examples where the docs say, the installed examples name the installed
# programs, the installed program rotates the installed example kit, and
# `make uninstall` with the same DESTDIR and PREFIX leaves nothing behind but
# the directories that were there before.  Neither builds: without a built
# tree they say so and fail, and with one they leave no file in it.
#
#   install_test.sh SOURCE_DIR BUILD_DIR
set -u
source=$1 build=$2
. "$(dirname "$0")/rotate_kit.sh"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestrune-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
prefix=/opt/kestrune
failed=0
fail() { echo "FAILED: $*"; failed=1; }
mkdir "$root"

mkdir "$scratch/unbuilt"
for target in install uninstall; do
  if make -s -C "$source" $target INSTALL_FROM="$scratch/unbuilt" DESTDIR="$root" PREFIX="$prefix" \
       > "$scratch/unbuilt.out" 2>&1; then
    fail "make $target from a tree with no build succeeded"
  fi
  grep -q 'run make build first' "$scratch/unbuilt.out" || fail "make $target without a build said: $(cat "$scratch/unbuilt.out")"
done
[ -z "$(find "$root" "$scratch/unbuilt" -mindepth 1)" ] || fail "make install without a build wrote files"

# A prefix whose man directory is there before the install, as a live one's is.
mkdir -p "$root$prefix/share/man/man1"
make -s -C "$source" install INSTALL_FROM="$build" DESTDIR="$root" PREFIX="$prefix" > "$scratch/install.out" 2>&1 ||
  { cat "$scratch/install.out"; fail "make install"; exit 1; }
# What cmake --install leaves in its tree (its manifest, the staged
# examples) would be root's after a sudo make install.
left=$(cd "$build" && ls -d install_manifest.txt examples-* 2>/dev/null)
[ -z "$left" ] || fail "make install left in the build tree: $left"
here=$root$prefix
doc=$here/share/doc/kestrune
for file in bin/kestrune bin/kestrune-check share/man/man1/kestrune.1.gz share/man/man1/kestrune-check.1.gz \
    share/doc/kestrune/README.md \
    share/doc/kestrune/copyright share/doc/kestrune/changelog.gz share/doc/kestrune/examples/rotate.lst \
    share/doc/kestrune/examples/systemd/kestrune@.service share/doc/kestrune/examples/systemd/kestrune@.timer \
    share/doc/kestrune/examples/cron/crontab share/doc/kestrune/examples/logrotate/kestrune; do
  [ -f "$here/$file" ] || fail "make install did not put $prefix/$file in place"
done
for program in kestrune kestrune-check; do
  [ -x "$here/bin/$program" ] || fail "bin/$program is not executable"
  gzip -t "$here/share/man/man1/$program.1.gz" 2>/dev/null || fail "the man page $program.1 is not gzip-compressed"
done
# The unit runs kestrune; the crontab the check and the run.
for example in systemd/kestrune@.service:kestrune cron/crontab:kestrune cron/crontab:kestrune-check; do
  program=${example#*:} example=${example%:*}
  grep -q "$prefix/bin/$program " "$doc/examples/$example" || fail "examples/$example does not name $prefix/bin/$program"
  ! grep -q /usr/local/bin "$doc/examples/$example" || fail "examples/$example still names /usr/local/bin"
done

# The installed program on a copy of the installed kit, whose starting
# screen is none of its entries, so that a run always shows a change.
for entry in menua menub menuc menud; do
  cmp -s "$doc/examples/screens/menu.bbs" "$doc/examples/screens/$entry.bbs" && fail "the kit's menu.bbs is $entry.bbs"
  cmp -s "$doc/examples/screens/menu.scr" "$doc/examples/screens/$entry.scr" && fail "the kit's menu.scr is $entry.scr"
done
cp -R "$doc/examples" "$scratch/kit"
(cd "$scratch/kit" && "$here/bin/kestrune-check" rotate.lst > check.out 2>&1) ||
  { cat "$scratch/kit/check.out"; fail "the installed kestrune-check finds fault with the example kit"; }
rotate_kit "$here/bin/kestrune" "$scratch/kit" || fail "the installed kestrune did not rotate the example kit"

make -s -C "$source" uninstall INSTALL_FROM="$build" DESTDIR="$root" PREFIX="$prefix" > "$scratch/uninstall.out" 2>&1 ||
  { cat "$scratch/uninstall.out"; fail "make uninstall"; }
left=$(cd "$root" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./opt ./opt/kestrune ./opt/kestrune/share ./opt/kestrune/share/man ./opt/kestrune/share/man/man1 " ] ||
  fail "make uninstall left behind other than the directories there before: $left"
[ "$failed" = 0 ] && echo "installed below DESTDIR$prefix, ran, uninstalled: nothing left but what was there before"
exit $failed
