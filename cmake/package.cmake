# SPDX-License-Identifier: GPL-3.0-or-later
# Installation (`cmake --install build`) and the Debian package (`cpack -G DEB`
# in the build folder). `cmake --install` puts both programs in bin, which is
# on every user's PATH, root's included, on any system. The package puts them
# in /usr/games as Debian's own chess engines ship, with its section "games",
# a copyright file and a changelog: those parts are components that only the
# package installs (EXCLUDE_FROM_ALL keeps them out of a plain install). The
# manual pages go to section 6 for both.
include(GNUInstallDirs)

# The pages carry the project's version and are compressed as Debian ships
# them (gzip -9n: no name or time stamp inside, so builds are repeatable).
find_program(TARVOLIN_GZIP gzip)
set(tarvolin_pages "")
foreach(page tarvolin tarvolin-book)
  set(roff ${PROJECT_BINARY_DIR}/man/${page}.6)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.6.in ${roff} @ONLY)
  if(TARVOLIN_GZIP)
    add_custom_command(OUTPUT ${roff}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${roff} ${roff}.copy
      COMMAND ${TARVOLIN_GZIP} -9nf ${roff}.copy
      COMMAND ${CMAKE_COMMAND} -E rename ${roff}.copy.gz ${roff}.gz
      DEPENDS ${roff} VERBATIM)
    list(APPEND tarvolin_pages ${roff}.gz)
  else()
    list(APPEND tarvolin_pages ${roff})
  endif()
endforeach()

set(TARVOLIN_PACKAGE_MAINTAINER "Brenvik <brenvik@example.org>"
  CACHE STRING "Maintainer field of the Debian package")
# The package's copyright file, in Debian's machine-readable format, names
# the licence, whose text Debian keeps in /usr/share/common-licenses.
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in
  ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
# Its changelog is compressed as the pages are; the latest entry must be this
# version's package.
set(TARVOLIN_PACKAGE_RELEASE 1)
set(tarvolin_deb_version ${PROJECT_VERSION}-${TARVOLIN_PACKAGE_RELEASE})
set(changelog ${PROJECT_SOURCE_DIR}/cmake/debian/changelog)
file(STRINGS ${changelog} changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^tarvolin \\(${tarvolin_deb_version}\\) ")
  message(WARNING "cmake/debian/changelog has no entry for ${tarvolin_deb_version} at its top: "
    "the package would ship a changelog of another version")
endif()
set(debian_docs ${PROJECT_BINARY_DIR}/debian/copyright)
if(TARVOLIN_GZIP)
  set(changelog_gz ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
  add_custom_command(OUTPUT ${changelog_gz}
    COMMAND ${CMAKE_COMMAND} -E copy ${changelog} ${PROJECT_BINARY_DIR}/debian/changelog.Debian
    COMMAND ${TARVOLIN_GZIP} -9nf ${PROJECT_BINARY_DIR}/debian/changelog.Debian
    DEPENDS ${changelog} VERBATIM)
  list(APPEND debian_docs ${changelog_gz})
endif()
# An install needs everything built: the quick build (`--target tarvolin`)
# leaves the book builder and the manual pages out, and an install that
# copied the engine and then failed on the rest would leave half of it in
# place. This runs before anything is copied and stops the install whole.
set(tarvolin_built "$<TARGET_FILE:tarvolin>;$<TARGET_FILE:tarvolin-book>;${tarvolin_pages}")
install(CODE "
  foreach(built IN ITEMS ${tarvolin_built})
    if(NOT EXISTS \"\${built}\")
      get_filename_component(missing \"\${built}\" NAME)
      message(FATAL_ERROR \"\${missing} is not built yet, so nothing was installed: build \"
        \"everything first (cmake --build ${PROJECT_BINARY_DIR}), then install again\")
    endif()
  endforeach()" ALL_COMPONENTS)
install(TARGETS tarvolin tarvolin-book RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  COMPONENT programs)
install(TARGETS tarvolin tarvolin-book RUNTIME DESTINATION games
  COMPONENT games EXCLUDE_FROM_ALL)
add_custom_target(man-pages ALL DEPENDS ${tarvolin_pages} ${debian_docs})
install(FILES ${tarvolin_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT pages)
install(FILES ${debian_docs} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarvolin
  COMPONENT debian EXCLUDE_FROM_ALL)

# Packages come from builds with -DTARVOLIN_NATIVE=OFF: a binary tuned to the
# build machine's CPU may not run on the machines it is installed on, so
# CPack refuses to pack a native build instead of making such a package.
if(TARVOLIN_NATIVE)
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/refuse-native-package.cmake)
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvolin)
set(CPACK_PACKAGE_VENDOR Brenvik)
set(CPACK_PACKAGE_CONTACT "${TARVOLIN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "UCI chess engine with an EPD test-suite runner")
set(CPACK_PACKAGE_DESCRIPTION
  "Tarvolin is a chess engine for chess GUIs and match runners, which talk to
it in the Universal Chess Interface protocol. It plays from a built-in
opening book and searches with iterative deepening and alpha-beta over
bitboards.
.
For engine testers it also counts moves (perft), runs a fixed-depth bench
with a node-count signature, and runs tactical test suites from EPD files
with a report per position. tarvolin-book builds an opening book from a
collection of games.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A Debian revision: the package has a changelog.Debian of its own.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TARVOLIN_PACKAGE_RELEASE})
# One package of the components a Debian system wants: the programs in games,
# not in bin.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL games pages debian)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
