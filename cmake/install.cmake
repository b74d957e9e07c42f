# What `cmake --install` puts where (below CMAKE_INSTALL_PREFIX, /usr/local
# unless given): the program in bin/, its manual page in share/man/man1/, the
# README and the demo hub's description in share/doc/dlward/. Debian's build
# (debian/rules) installs the same tree below /usr.
include(GNUInstallDirs)

install(TARGETS dlward RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/dlward.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/demo/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
  RENAME demo-hub.md)

if(DLWARD_TESTS)
  # The Debian package's version is the project's (debian/rules checks it too).
  add_test(NAME version_matches_debian_changelog
    COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/check-debian-version.sh ${PROJECT_SOURCE_DIR})
endif()
