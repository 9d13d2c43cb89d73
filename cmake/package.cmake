# The CMake package (find_package(ZELKO) with zelko_add_parser) and
# installation under a prefix of the user's choice.

# One config file, written into the build tree (where ZELKO_DIR=<build> finds
# it beside zelko) and installed under lib/cmake/ZELKO, where it finds zelko
# and the skeletons by paths relative to itself, so the prefix may move.
include(CMakePackageConfigHelpers)
set(ZELKO_CONFIG_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZELKO)
file(RELATIVE_PATH ZELKO_CONFIG_TO_BINDIR
  ${CMAKE_INSTALL_PREFIX}/${ZELKO_CONFIG_INSTALL_DIR} ${CMAKE_INSTALL_FULL_BINDIR})
file(RELATIVE_PATH ZELKO_CONFIG_TO_DATADIR
  ${CMAKE_INSTALL_PREFIX}/${ZELKO_CONFIG_INSTALL_DIR} ${CMAKE_INSTALL_FULL_DATADIR})
configure_file(${CMAKE_SOURCE_DIR}/cmake/ZELKOConfig.cmake.in ${CMAKE_BINARY_DIR}/ZELKOConfig.cmake @ONLY)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/ZELKOConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/ZELKOConfig.cmake ${CMAKE_BINARY_DIR}/ZELKOConfigVersion.cmake
  DESTINATION ${ZELKO_CONFIG_INSTALL_DIR})

# A small project builds its two parsers in parallel against an installed
# prefix and against the build tree, runs them, and regenerates after a
# grammar changes.
add_test(NAME cmake_package
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/package/package_test.sh
          ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/tests/package/project ${PROJECT_VERSION})
set_tests_properties(cmake_package PROPERTIES LABELS install)


# `make install PREFIX=... [DESTDIR=...]` installs zelko, its skeletons and its
# man page there, and the installed zelko runs.
add_test(NAME make_install_prefix
  COMMAND sh -c [=[
set -e
work=$(mktemp -d "$1/install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
make -s -C "$0" -o zelko install BUILD="$1" PREFIX="$work/prefix" >/dev/null
for f in bin/zelko share/man/man1/zelko.1 share/zelko/parser1.gen share/zelko/parser2.gen share/zelko/zelkolex.gen; do
  test -f "$work/prefix/$f"
done
test "$("$work/prefix/bin/zelko" --version)" = "zelko $2"
make -s -C "$0" -o zelko install BUILD="$1" PREFIX=/opt/zelko DESTDIR="$work/stage" >/dev/null
test -x "$work/stage/opt/zelko/bin/zelko"
test -f "$work/stage/opt/zelko/share/man/man1/zelko.1"
]=] ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
set_tests_properties(make_install_prefix PROPERTIES LABELS install)
