#!/bin/sh
# The Debian package of this build: lintian finds nothing to say about it
# (where lintian is installed), dpkg installs it, the installed programs run
# on the installed example kit, and removing it leaves nothing behind.
# dpkg works on a root of its own (--root), so the host's packages, its
# /usr/bin and any Kestrune installed there are never touched.
#
#   package_test.sh SOURCE_DIR BUILD_DIR
set -u
source=$1 build=$2
. "$(dirname "$0")/rotate_kit.sh"
skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "installing a package takes root"
for tool in dpkg dpkg-deb cpack; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestrune-package-XXXXXX")
chmod 755 "$scratch"
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" > cpack.log 2>&1) ||
  { cat "$scratch/cpack.log"; fail "cpack"; exit 1; }
deb=$(ls "$scratch"/out/*.deb)
echo "made $(basename "$deb")"

if command -v lintian >/dev/null; then
  # lintian warns about running as root; it reads the package as nobody,
  # from the scratch directory: nobody may not enter every build tree.
  chmod 644 "$deb"
  chmod 755 "$scratch/out"
  said=$(cd "$scratch" && setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp lintian "$deb" 2>&1)
  [ -z "$said" ] && echo "lintian: nothing to say" || fail "lintian: $said"
else
  echo "lintian is not installed: the package's lint is not checked"
fi

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/kestrune ./usr/bin/kestrune-check ./usr/share/man/man1/kestrune.1.gz \
    ./usr/share/man/man1/kestrune-check.1.gz ./usr/share/doc/kestrune/copyright \
    ./usr/share/doc/kestrune/changelog.gz ./usr/share/doc/kestrune/examples/rotate.lst \
    ./usr/share/doc/kestrune/examples/systemd/kestrune@.service ./usr/share/doc/kestrune/examples/cron/crontab; do
  echo "$contents" | grep -qx "$file" || fail "the package lacks $file"
done

root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# The new root holds no libc6: the host's satisfies the dependency.
dpkg --root="$root" --force-depends -i "$deb" > "$scratch/dpkg.out" 2>&1 ||
  { cat "$scratch/dpkg.out"; fail "dpkg -i"; exit 1; }
doc=$root/usr/share/doc/kestrune
grep -q "/usr/bin/kestrune " "$doc/examples/systemd/kestrune@.service" ||
  fail "the packaged service does not name /usr/bin/kestrune"
! grep -rq /usr/local "$doc/examples" || fail "the packaged examples name /usr/local"
cp -R "$doc/examples" "$scratch/kit"
rotate_kit "$root/usr/bin/kestrune" "$scratch/kit" || fail "the packaged kestrune did not rotate the example kit"
(cd "$doc/examples" && "$root/usr/bin/kestrune-check" rotate.lst > "$scratch/check.out" 2>&1) ||
  { cat "$scratch/check.out"; fail "the packaged kestrune-check finds fault with the example kit"; }

dpkg --root="$root" --purge kestrune > "$scratch/purge.out" 2>&1 || { cat "$scratch/purge.out"; fail "dpkg --purge"; }
left=$(cd "$root" && find . -mindepth 1 -not -path './var' -not -path './var/*')
[ -z "$left" ] || fail "removing the package left: $left"
[ "$failed" = 0 ] && echo "installed with dpkg, ran, removed: nothing left"
exit $failed
