#!/bin/sh
# One version everywhere: the CMake project's, which --version prints, the
# man pages' headers carry (built from docs/), and the top entry of
# debian/changelog, which names the package's version.  The built man pages
# pass mandoc -Tlint with nothing to say.
#
#   version_test.sh SOURCE_DIR MAN_DIR KESTRUNE KESTRUNE_CHECK PROJECT_VERSION
set -u
source=$1 man_dir=$2 kestrune=$3 check=$4 version=$5
failed=0
fail() { echo "FAILED: $*"; failed=1; }

for program in "$kestrune" "$check"; do
  "$program" --version | head -n 1 | grep -q " $version\$" ||
    fail "$(basename "$program") --version says $("$program" --version | head -n 1), not $version"
done
changelog=$(sed -n '1s/^kestrune (\([^)]*\)).*/\1/p' "$source/debian/changelog")
[ "$changelog" = "$version" ] || fail "debian/changelog's top entry is $changelog, the project's version $version"
for page in "$man_dir"/man1/kestrune.1 "$man_dir"/man1/kestrune-check.1; do
  head -n 1 "$page" | grep -q "\"Kestrune $version\"" || fail "$(basename "$page")'s header: $(head -n 1 "$page")"
done
if command -v mandoc >/dev/null; then
  said=$(mandoc -Tlint "$man_dir"/man1/kestrune.1 "$man_dir"/man1/kestrune-check.1 2>&1)
  [ -z "$said" ] || fail "mandoc -Tlint: $said"
  linted="mandoc -Tlint: nothing to say"
else
  linted="mandoc is not installed: the man pages are not linted"
fi
[ "$failed" = 0 ] && echo "version $version everywhere; $linted"
exit $failed
