#!/bin/sh
# The Debian package, as make package builds it (dpkg-buildpackage on
# debian/), from a copy of the tree whose debian/changelog has a new top
# entry, as a release raises it: the package, both programs' --version and
# both man pages carry that entry's version; lintian --pedantic finds
# nothing to say, the binaries carry Debian's hardening, dpkg installs it,
# the installed units pass systemd-analyze verify as installed, the
# installed programs run on the installed example kit, and a purge leaves
# nothing behind but the sysop's own files, with the links that enabled a
# timer and its stamp gone.  dpkg works on a root of its own (--root;
# maintainer scripts run outside it and are given DPKG_ROOT), so the host's
# packages, its /usr/bin and any Kestrune installed there are never touched.
#
#   package_test.sh SOURCE_DIR
set -u
source=$1
. "$(dirname "$0")/rotate_kit.sh"
skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "installing a package takes root"
for tool in dpkg dpkg-deb dpkg-buildpackage dh readelf; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestrune-package-XXXXXX")
chmod 755 "$scratch"
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# The tree with a release raised: a new changelog entry, a day after the
# top one, whose version is the top one's with its last number raised.
mkdir "$scratch/tree"
(cd "$source" && tar -c --exclude=./build --exclude='./build-*' --exclude=./.git .) | tar -x -C "$scratch/tree"
top=$(sed -n '1s/^kestrune (\([^)]*\)).*/\1/p' "$source/debian/changelog")
raised=${top%.*}.$(( ${top##*.} + 1 ))
trailer=$(sed -n '/^ -- /{p;q}' "$source/debian/changelog")
day=$(date -u -R -d "@$(( $(date -d "${trailer##*>  }" +%s) + 86400 ))")
{ printf 'kestrune (%s) unstable; urgency=medium\n\n  * A raised release, made by the package test.\n\n%s  %s\n\n' \
    "$raised" "${trailer%>  *}>" "$day"
  cat "$source/debian/changelog"; } > "$scratch/tree/debian/changelog"

"$scratch/tree/scripts/package" "$scratch/out" > "$scratch/package.out" 2>&1 ||
  { cat "$scratch/package.out"; fail "make package's build"; exit 1; }
deb=$(ls "$scratch"/out/kestrune_*.deb)
echo "made $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Version)" = "$raised" ] || fail "the package is $(dpkg-deb -f "$deb" Version), not $raised"
[ "$(ls "$scratch"/out/*.deb | wc -l)" = 1 ] || fail "the build made more than one package: $(ls "$scratch"/out/*.deb)"
grep -q -- '-D_FORTIFY_SOURCE=[23]' "$scratch/out/build.log" || fail "the package was built without fortify"
! grep -q -- '-Werror ' "$scratch/out/build.log" || fail "the package was built with -Werror"
! grep -q 'Test project\|ctest' "$scratch/out/build.log" || fail "the package build ran the tests"

if command -v lintian >/dev/null; then
  # lintian warns about running as root; it reads the package as nobody,
  # from a directory nobody may enter.  An override of a piece of text that
  # the compiler stores apart in one build but not in another is no fault.
  mkdir "$scratch/lint"
  cp "$scratch"/out/*.deb "$scratch"/out/*.buildinfo "$scratch"/out/*.changes "$scratch/lint/"
  chmod 755 "$scratch/lint"
  chmod 644 "$scratch"/lint/*
  said=$(cd "$scratch/lint" && setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp \
    lintian --pedantic -I "$(basename "${deb%.deb}").changes" 2>&1 |
    grep -v -e ' unused-override ' -e '^N: .* unused overrides\{0,1\}$' || true)
  [ -z "$said" ] && echo "lintian --pedantic -I: nothing to say" || fail "lintian: $said"
else
  echo "lintian is not installed: the package's lint is not checked"
fi

dpkg-deb -x "$deb" "$scratch/unpacked"
for program in kestrune kestrune-check; do
  binary=$scratch/unpacked/usr/bin/$program
  [ "$("$binary" --version | head -n 1)" = "$program $raised" ] ||
    fail "the packaged $program --version says $("$binary" --version | head -n 1), not $raised"
  zcat "$scratch/unpacked/usr/share/man/man1/$program.1.gz" | head -n 1 | grep -q "\"Kestrune $raised\"" ||
    fail "the packaged $program(1) header: $(zcat "$scratch/unpacked/usr/share/man/man1/$program.1.gz" | head -n 1)"
  readelf -h "$binary" | grep -q 'Type: *DYN' || fail "$program is not a position-independent executable"
  readelf -l "$binary" | grep -q GNU_RELRO || fail "$program has no read-only relocations"
  readelf -d "$binary" | grep -q 'BIND_NOW\|Flags: NOW' || fail "$program is not bound at start-up"
  readelf -W --dyn-syms "$binary" | grep -q __stack_chk_fail || fail "$program has no stack protector"
  readelf -W --dyn-syms "$binary" | grep -q '__[a-z]*_chk' || fail "$program has no fortified calls"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/kestrune ./usr/bin/kestrune-check ./usr/share/man/man1/kestrune.1.gz \
    ./usr/share/man/man1/kestrune-check.1.gz ./usr/share/doc/kestrune/copyright \
    ./usr/share/doc/kestrune/changelog.gz ./usr/share/doc/kestrune/examples/rotate.lst \
    ./usr/share/doc/kestrune/examples/cron/crontab ./usr/share/doc/kestrune/examples/logrotate/kestrune \
    ./usr/share/doc/kestrune/docs/copy.md ./usr/lib/systemd/system/kestrune@.service \
    ./usr/lib/systemd/system/kestrune@.timer; do
  echo "$contents" | grep -qx "$file" || fail "the package lacks $file"
done
! echo "$contents" | grep -q 'examples/systemd' || fail "the package has the units among the examples too"

root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# The new root holds no libc6: the host's satisfies the dependency.
dpkg --root="$root" --force-depends --force-script-chrootless -i "$deb" > "$scratch/dpkg.out" 2>&1 ||
  { cat "$scratch/dpkg.out"; fail "dpkg -i"; exit 1; }
units=$root/usr/lib/systemd/system
grep -q '^ExecStart=/usr/bin/kestrune %I$' "$units/kestrune@.service" ||
  fail "the packaged service does not run /usr/bin/kestrune"
! grep -rq /usr/local "$units" "$root/usr/share/doc/kestrune/examples" || fail "the packaged units or examples name /usr/local"

# verify checks the programs a unit runs where the unit says they are: in a
# mount namespace of its own, the package's /usr/bin and unit directory
# are laid over the host's, which no other process sees.
if command -v systemd-analyze >/dev/null && command -v unshare >/dev/null; then
  instance=$(systemd-escape 'C:\BBS\LOGON-SCREENS.LST')
  if unshare -m sh -c "mount -t overlay overlay -o lowerdir=$root/usr/bin:/usr/bin /usr/bin &&
        mount -t overlay overlay -o lowerdir=$units:/usr/lib/systemd/system /usr/lib/systemd/system &&
        MANPATH=$root/usr/share/man systemd-analyze verify '/usr/lib/systemd/system/kestrune@.service:kestrune@$instance.service' \
          '/usr/lib/systemd/system/kestrune@.timer:kestrune@$instance.timer'" \
      > "$scratch/verify.out" 2>&1 && [ ! -s "$scratch/verify.out" ]; then
    echo "systemd-analyze verify: the installed units accepted"
  elif grep -q 'overlay' "$scratch/verify.out"; then
    echo "no overlay mount here: the installed units are not verified ($(head -n 1 "$scratch/verify.out"))"
  else
    fail "systemd-analyze verify of the installed units: $(cat "$scratch/verify.out")"
  fi
fi

cp -R "$root/usr/share/doc/kestrune/examples" "$scratch/kit"
rotate_kit "$root/usr/bin/kestrune" "$scratch/kit" || fail "the packaged kestrune did not rotate the example kit"
(cd "$scratch/kit" && "$root/usr/bin/kestrune-check" rotate.lst > "$scratch/check.out" 2>&1) ||
  { cat "$scratch/check.out"; fail "the packaged kestrune-check finds fault with the example kit"; }

# The sysop enables a timer and writes a drop-in, and systemd stamps the
# timer's run; a purge takes the links and the stamp and leaves the
# drop-in, the sysop's own.
timer=$(systemd-escape --template=kestrune@.timer 'logon-screens.lst')
mkdir -p "$root/etc/systemd/system/timers.target.wants" "$root/etc/systemd/system/kestrune@.service.d" \
  "$root/var/lib/systemd/timers"
ln -s /usr/lib/systemd/system/kestrune@.timer "$root/etc/systemd/system/timers.target.wants/$timer"
touch "$root/var/lib/systemd/timers/stamp-$timer"
printf '[Service]\nWorkingDirectory=/srv/board\n' > "$root/etc/systemd/system/kestrune@.service.d/override.conf"
dpkg --root="$root" --force-script-chrootless --purge kestrune > "$scratch/purge.out" 2>&1 ||
  { cat "$scratch/purge.out"; fail "dpkg --purge"; }
left=$(cd "$root" && find . -mindepth 1 -not -path './var' -not -path './var/*' -not -path './etc' \
  -not -path ./etc/systemd -not -path ./etc/systemd/system -not -path './etc/systemd/system/kestrune@.service.d*')
[ -z "$left" ] || fail "the purge left: $left"
[ -f "$root/etc/systemd/system/kestrune@.service.d/override.conf" ] || fail "the purge took the sysop's drop-in"
[ -z "$(ls "$root/var/lib/systemd/timers")" ] || fail "the purge left the timer's stamp: $(ls "$root/var/lib/systemd/timers")"
[ "$failed" = 0 ] && echo "$raised raised in debian/changelog alone, and everywhere; installed with dpkg, verified, ran, purged: nothing left but the sysop's drop-in"
exit $failed
