#!/bin/sh
# One version everywhere, from one source: the top entry of debian/changelog,
# which names the package's version and which CMake reads for the project's.
# --version prints it and the man pages' headers carry it (built from
# docs/); no other file of the tree writes it down.  The built man pages
# pass mandoc -Tlint with nothing to say.  (That a new changelog entry
# carries its version into all of them is the package test's.)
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
# The version as a number of its own (not a part of a longer one), in any
# file of the tree but the changelog and the build trees.
pattern="(^|[^0-9.])$(printf '%s' "$version" | sed 's/\./\\./g')([^0-9.]|\$)"
written=$(cd "$source" && grep -rIlE --exclude-dir=.git --exclude-dir='build*' "$pattern" . | grep -vx ./debian/changelog)
[ -z "$written" ] || fail "the version $version is written in $(echo $written) besides debian/changelog"
if command -v mandoc >/dev/null; then
  said=$(mandoc -Tlint "$man_dir"/man1/kestrune.1 "$man_dir"/man1/kestrune-check.1 2>&1)
  [ -z "$said" ] || fail "mandoc -Tlint: $said"
  linted="mandoc -Tlint: nothing to say"
else
  linted="mandoc is not installed: the man pages are not linted"
fi
[ "$failed" = 0 ] && echo "version $version everywhere, written in debian/changelog alone; $linted"
exit $failed
