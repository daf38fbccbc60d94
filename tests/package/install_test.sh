#!/bin/sh
# `make install DESTDIR=... PREFIX=...` puts the programs, the man pages and
# the examples where the docs say, the installed examples name the installed
# programs, the installed program rotates the installed example kit, and
# `make uninstall` with the same DESTDIR and PREFIX leaves nothing behind.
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

make -s -C "$source" install INSTALL_FROM="$build" DESTDIR="$root" PREFIX="$prefix" > "$scratch/install.out" 2>&1 ||
  { cat "$scratch/install.out"; fail "make install"; exit 1; }
here=$root$prefix
doc=$here/share/doc/kestrune
for file in bin/kestrune bin/kestrune-check share/man/man1/kestrune.1.gz share/man/man1/kestrune-check.1.gz \
    share/doc/kestrune/README.md \
    share/doc/kestrune/copyright share/doc/kestrune/changelog.gz share/doc/kestrune/examples/rotate.lst \
    share/doc/kestrune/examples/systemd/kestrune@.service share/doc/kestrune/examples/systemd/kestrune@.timer \
    share/doc/kestrune/examples/cron/crontab; do
  [ -f "$here/$file" ] || fail "make install did not put $prefix/$file in place"
done
for program in kestrune kestrune-check; do
  [ -x "$here/bin/$program" ] || fail "bin/$program is not executable"
  gzip -t "$here/share/man/man1/$program.1.gz" 2>/dev/null || fail "the man page $program.1 is not gzip-compressed"
done
for example in systemd/kestrune@.service cron/crontab; do
  for program in kestrune kestrune-check; do
    grep -q "$prefix/bin/$program " "$doc/examples/$example" || fail "examples/$example does not name $prefix/bin/$program"
  done
  ! grep -q /usr/local/bin "$doc/examples/$example" || fail "examples/$example still names /usr/local/bin"
done

# The installed program on a copy of the installed kit.
cp -R "$doc/examples" "$scratch/kit"
(cd "$scratch/kit" && "$here/bin/kestrune-check" rotate.lst > check.out 2>&1) ||
  { cat "$scratch/kit/check.out"; fail "the installed kestrune-check finds fault with the example kit"; }
rotate_kit "$here/bin/kestrune" "$scratch/kit" || fail "the installed kestrune did not rotate the example kit"

make -s -C "$source" uninstall INSTALL_FROM="$build" DESTDIR="$root" PREFIX="$prefix" > "$scratch/uninstall.out" 2>&1 ||
  { cat "$scratch/uninstall.out"; fail "make uninstall"; }
left=$(cd "$root" && find . -mindepth 1)
[ -z "$left" ] || fail "make uninstall left behind: $left"
[ "$failed" = 0 ] && echo "installed below DESTDIR$prefix, ran, uninstalled: nothing left"
exit $failed
