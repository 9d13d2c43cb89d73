# Installation under a prefix of the user's choice.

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
