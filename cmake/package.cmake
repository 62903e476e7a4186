# Installation (`cmake --install build`) and the Debian package (`cpack -G DEB`
# in the build folder). Both programs go to bin: that is on every user's PATH,
# root's included, on any system, where Debian's games directories are not.
# The manual pages go to section 6 beside Debian's other chess engines.
include(GNUInstallDirs)
install(TARGETS tarvolin tarvolin-book RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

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
add_custom_target(man-pages ALL DEPENDS ${tarvolin_pages})
install(FILES ${tarvolin_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# Packages come from builds with -DTARVOLIN_NATIVE=OFF: a binary tuned to the
# build machine's CPU may not run on the machines it is installed on, so
# CPack refuses to pack a native build instead of making such a package.
if(TARVOLIN_NATIVE)
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/refuse-native-package.cmake)
endif()
set(TARVOLIN_PACKAGE_MAINTAINER "Brenvik <brenvik@example.org>"
  CACHE STRING "Maintainer field of the Debian package")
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
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
