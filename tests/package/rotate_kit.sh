# Sourced by the tests: rotate_kit PROGRAM KIT_DIR runs PROGRAM on a copy of
# the example kit whose targets first hold other bytes, and succeeds when
# the run replaced them with one entry's pair.
rotate_kit() {
  printf 'old screen\r\n' > "$2/screens/menu.bbs"
  printf 'old screen\r\n' > "$2/screens/menu.scr"
  (cd "$2" && "$1" rotate.lst > run.out 2>&1) || return 1
  for entry in menua menub menuc menud; do
    cmp -s "$2/screens/menu.bbs" "$2/screens/$entry.bbs" &&
      cmp -s "$2/screens/menu.scr" "$2/screens/$entry.scr" && return 0
  done
  return 1
}
