# Installing and packaging. TROTT_LAYOUT picks where the files go:
#   fhs    make install: bin/, share/trottarine/, share/man/, share/doc/trottarine/
#   games  the Debian package: games/, share/games/trottarine/, share/man/man6/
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

# The project owns no mail domain, so the package names a role of the project, not a person, at
# the reserved .invalid domain (RFC 2606): mail there can reach no stranger. Questions go to the
# project's home (README.md).
set(TROTT_PACKAGE_CONTACT "Trottarine project <maintainers@trottarine.invalid>" CACHE STRING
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
# All three are games' programs, so all three pages are in section 6.
foreach(name tt_dos.6 make_bulletin.6 tt_league.6)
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
# The package's control file; cmake/package.sh fills in the architecture, the size and the
# dependencies that dpkg-shlibdeps finds.
configure_file(cmake/debian/control.in ${PROJECT_BINARY_DIR}/debian/control @ONLY)
add_custom_target(trott_docs ALL DEPENDS ${trott_man_gz} ${trott_changelog}.gz)

install(FILES docs/sysop.md README.md DESTINATION ${trott_doc_dir})
# The league's guide and its sample league.cfg go with the documents, never into the door
# directory: a league.cfg there turns the league on.
install(FILES docs/league.md data/league.cfg DESTINATION ${trott_doc_dir})
# The logrotate sample names one door directory, so it is documentation everywhere, never a
# conffile: tt_dos setup writes the rules for the directory it makes.
# The licence goes as LICENSE, or in the package as Debian's copyright file.
install(FILES data/trottarine.logrotate DESTINATION ${trott_doc_dir})
if(TROTT_LAYOUT STREQUAL "games")
  install(FILES cmake/debian/copyright ${trott_changelog}.gz DESTINATION ${trott_doc_dir})
else()
  install(FILES LICENSE DESTINATION ${trott_doc_dir})
endif()

# make dist and make deb (cmake/package.sh) stage the install of a release tree and pack it: the
# tarball with a starter stable beside the programs, the package with Debian's control files.
