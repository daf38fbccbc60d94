# The install rules.  Paths come from GNUInstallDirs, below the prefix of the
# install at hand: /usr/local for `make install` (PREFIX), /usr for the
# package, whatever `cmake --install --prefix` is given.
include(GNUInstallDirs)

# Installs a man page, compressed as Debian has them.  Its header's
# @PROJECT_VERSION@ becomes the version --version prints.
function(kestrune_install_man_page page)
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${name})
  # Kept as a man tree for the tests: build/man/manN/NAME.N (MANPATH=build/man),
  # with the compressed page the install takes beside it.
  set(page_out ${CMAKE_BINARY_DIR}/man/man${section}/${name})
  configure_file(${CMAKE_SOURCE_DIR}/${page} ${page_out} @ONLY)
  set(compressed ${page_out}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND gzip -9 -n -c ${page_out} > ${compressed}
    DEPENDS ${page_out} VERBATIM)
  add_custom_target(man_${name} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

# Where the systemd units go: empty (make install), with the examples in
# share/doc/kestrune, for the sysop to copy; the package names its unit
# directory, where systemd finds them (debian/rules).
set(KESTRUNE_SYSTEMD_UNIT_DIR "" CACHE PATH "Install the systemd units here instead of among the examples")

# The README, docs/, the copyright and changelog (debian/'s, the one copy of
# each), and the example kit with the systemd units and the cron file, in
# share/doc/kestrune.
function(kestrune_install_docs)
  set(changelog ${CMAKE_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/debian/changelog > ${changelog}
    DEPENDS ${CMAKE_SOURCE_DIR}/debian/changelog VERBATIM)
  add_custom_target(changelog ALL DEPENDS ${changelog})
  install(FILES README.md debian/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.md" PATTERN "*.svg")
  install(FILES examples/rotate.lst DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  install(DIRECTORY examples/screens DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  install(FILES examples/logrotate/kestrune DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/logrotate)
  # The units and the cron file name the programs by their full path, written
  # for the default prefix; each install gives them the bindir it installs to.
  set(source ${CMAKE_SOURCE_DIR}/examples)
  set(destination ${CMAKE_INSTALL_DOCDIR}/examples)
  set(unit_directory ${destination}/systemd)
  if(KESTRUNE_SYSTEMD_UNIT_DIR)
    set(unit_directory ${KESTRUNE_SYSTEMD_UNIT_DIR})
  endif()
  install(CODE "
    set(bindir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    if(IS_ABSOLUTE \"${CMAKE_INSTALL_BINDIR}\")
      set(bindir \"${CMAKE_INSTALL_BINDIR}\")
    endif()
    string(RANDOM LENGTH 12 stage)
    set(stage \"${CMAKE_BINARY_DIR}/examples-\${stage}\")
    foreach(file systemd/kestrune@.service systemd/kestrune@.timer cron/crontab)
      file(READ \"${source}/\${file}\" text)
      string(REPLACE \"/usr/local/bin/\" \"\${bindir}/\" text \"\${text}\")
      get_filename_component(directory \"\${file}\" DIRECTORY)
      set(directory \"\${CMAKE_INSTALL_PREFIX}/${destination}/\${directory}\")
      if(\"\${file}\" MATCHES \"^systemd/\")
        set(directory \"${unit_directory}\")
        if(NOT IS_ABSOLUTE \"\${directory}\")
          set(directory \"\${CMAKE_INSTALL_PREFIX}/\${directory}\")
        endif()
      endif()
      file(WRITE \"\${stage}/\${file}\" \"\${text}\")
      file(INSTALL DESTINATION \"\${directory}\" TYPE FILE FILES \"\${stage}/\${file}\")
    endforeach()
    file(REMOVE_RECURSE \"\${stage}\")
  ")
endfunction()
