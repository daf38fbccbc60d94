# `make package`: a Debian package of everything the install rules put in
# place, below /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrune)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kestrune developers <kestrune@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rotates BBS screen files at random from a list")
# CPack puts the summary in front and indents each line; an empty line
# becomes the paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kestrune keeps a bulletin-board system's screens fresh: each run replaces
one screen file, or a .bbs and .scr pair, with a variant drawn at random
from a rotation list of up to 25 entries.  Lists written for the DOS
program keep working: the same list format, names, texts and reports.
A screen is replaced in one step and is never left half-written.

kestrune-check reads a list as a run does and reports, without changing
anything, what a run would meet.  Examples for cron and a systemd timer
are in /usr/share/doc/kestrune/examples.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# Installs run with DESTDIR set to the staging tree and the real prefix, so
# that the examples are given the path the package puts the programs in.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
include(CPack)
