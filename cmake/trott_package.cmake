# Installing and packaging. TROTT_LAYOUT picks where the files go:
#   fhs    make install: bin/, share/trottarine/, share/man/, share/doc/trottarine/
#   games  the Debian package: games/, share/games/trottarine/, /etc/logrotate.d/trottarine
#   door   the release tarball: one ready door directory, programs and data side by side, docs in doc/
# An installed tt_dos finds its shared files from its own location (../share/trottarine,
# ../share/games/trottarine or its own directory), so every layout works from wherever it lands.
if(TROTT_LAYOUT STREQUAL "games")
  set(trott_bin_dir games)
  set(trott_data_dir share/games/trottarine)
  set(trott_man_dir share/man)
  set(trott_doc_dir share/doc/trottarine)
elseif(TROTT_LAYOUT STREQUAL "door")
  set(trott_bin_dir .)
  set(trott_data_dir .)
  set(trott_man_dir doc)
  set(trott_doc_dir doc)
elseif(TROTT_LAYOUT STREQUAL "fhs")
  set(trott_bin_dir bin)
  set(trott_data_dir share/trottarine)
  set(trott_man_dir share/man)
  set(trott_doc_dir share/doc/trottarine)
else()
  message(FATAL_ERROR "TROTT_LAYOUT must be fhs, games or door, not ${TROTT_LAYOUT}")
endif()

set(TROTT_PACKAGE_CONTACT "Trottarine maintainers <trottarine@invalid.example>" CACHE STRING
    "Maintainer field of the Debian package: name <address>")

# Debian's permissions whatever the umask of whoever installs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS tt_dos make_bulletin tt_league RUNTIME DESTINATION ${trott_bin_dir})
install(FILES data/online.hlp data/door.cfg data/install-xtrn.ini data/horse_names.txt
        DESTINATION ${trott_data_dir})

# Manual pages, with the version filled in, compressed the way Debian wants them (gzip -9n: no
# name, no time stamp). The release tarball carries them uncompressed in doc/.
set(trott_man_gz "")
foreach(name tt_dos.6 make_bulletin.1 tt_league.1)
  string(REGEX REPLACE ".*\\." "" section ${name})
  set(page ${PROJECT_BINARY_DIR}/man/${name})
  configure_file(docs/man/${name}.in ${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND gzip -9n -c ${page} > ${page}.gz
    DEPENDS ${page} VERBATIM)
  list(APPEND trott_man_gz ${page}.gz)
  if(TROTT_LAYOUT STREQUAL "door")
    install(FILES ${page} DESTINATION ${trott_man_dir})
  else()
    install(FILES ${page}.gz DESTINATION ${trott_man_dir}/man${section})
  endif()
endforeach()

# The package's changelog, in Debian's format, dated and numbered from this project's version.
set(trott_changelog ${PROJECT_BINARY_DIR}/debian/changelog)
configure_file(cmake/debian/changelog.in ${trott_changelog} @ONLY)
add_custom_command(OUTPUT ${trott_changelog}.gz
  COMMAND gzip -9n -c ${trott_changelog} > ${trott_changelog}.gz
  DEPENDS ${trott_changelog} VERBATIM)
add_custom_target(trott_docs ALL DEPENDS ${trott_man_gz} ${trott_changelog}.gz)

install(FILES docs/sysop.md README.md DESTINATION ${trott_doc_dir})
# The league's guide and its sample league.cfg go with the documents, never into the door
# directory: a league.cfg there turns the league on.
install(FILES docs/league.md data/league.cfg DESTINATION ${trott_doc_dir})
if(TROTT_LAYOUT STREQUAL "games")
  install(FILES cmake/debian/copyright ${trott_changelog}.gz DESTINATION ${trott_doc_dir})
  install(FILES data/trottarine.logrotate DESTINATION /etc/logrotate.d RENAME trottarine)
else()
  install(FILES data/trottarine.logrotate DESTINATION ${trott_doc_dir})
endif()

# The release tarball is a door directory that plays at once: it carries a starter stable.
if(TROTT_LAYOUT STREQUAL "door")
  install(CODE "
    set(stable \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/horse.dat\")
    execute_process(COMMAND \"$<TARGET_FILE:make_stable>\" --force
                            \"${PROJECT_SOURCE_DIR}/data/horse_names.txt\" \"\${stable}\"
                    RESULT_VARIABLE made OUTPUT_QUIET)
    if(NOT made EQUAL 0)
      message(FATAL_ERROR \"make_stable could not write \${stable}\")
    endif()")
endif()

# CPack: make dist builds the tarball (TGZ, door layout), make deb the Debian package (DEB, games
# layout). Both come from the stripped release build.
set(CPACK_PACKAGE_NAME trottarine)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Trottarine project")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "horse-racing and betting door game for BBS callers")
set(CPACK_PACKAGE_CONTACT ${TROTT_PACKAGE_CONTACT})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME trottarine-${PROJECT_VERSION}-linux-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)

set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_FILE_NAME trottarine_${PROJECT_VERSION}_amd64.deb)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS logrotate)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/conffiles)
# CPack puts the summary on the Description line; the text below is the extended description, a
# blank line for Debian's paragraph mark.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Trottarine is a door: a bulletin-board system runs it for one caller at a
time, handing the caller over in a drop file (DOOR32.SYS, DOOR.SYS and
others) on a socket or on standard input and output. Each caller gets a
bankroll and three races a day, bets at a window whose odds move with a
simulated crowd, watches the races on a text-mode oval, borrows from a
bank and climbs a weekly high-roller bulletin. Several nodes share one
data directory.

tt_dos setup DIR makes a door directory; the guide in
/usr/share/doc/trottarine/sysop.md gives the settings for Synchronet,
Mystic, ENiGMA, WWIV, Magicka and Talisman.")
set(CPACK_GENERATOR TGZ)
include(CPack)
