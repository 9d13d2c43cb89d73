# The skeleton texts in skeleton/*.txt are shipped scrambled: zelko-skel encodes
# each into <name>.gen beside the zelko executable, where a build tree's zelko
# finds them, and the install puts them into share/zelko.

add_executable(zelko-skel ${CMAKE_SOURCE_DIR}/tools/zelko_skel.cpp)
target_compile_options(zelko-skel PRIVATE ${ZELKO_WARNINGS})
target_link_libraries(zelko-skel PRIVATE zelko_frontend)

set(ZELKO_SKELETON_NAMES parser1 parser2 zelkolex)
set(ZELKO_SKELETON_FILES)
foreach(name IN LISTS ZELKO_SKELETON_NAMES)
  set(plain ${CMAKE_SOURCE_DIR}/skeleton/${name}.txt)
  set(scrambled ${CMAKE_BINARY_DIR}/${name}.gen)
  add_custom_command(
    OUTPUT ${scrambled}
    COMMAND zelko-skel encode ${plain} ${scrambled}
    DEPENDS zelko-skel ${plain}
    COMMENT "Scrambling skeleton ${name}.txt"
    VERBATIM)
  list(APPEND ZELKO_SKELETON_FILES ${scrambled})
endforeach()

add_custom_target(zelko_skeletons ALL DEPENDS ${ZELKO_SKELETON_FILES})
add_dependencies(zelko zelko_skeletons)

install(FILES ${ZELKO_SKELETON_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/zelko)

# Installs into a fresh prefix and checks that zelko is there, that every
# installed skeleton decodes to its text byte for byte, and that the installed
# zelko run from elsewhere finds its skeletons (and a working-directory copy first).
add_test(NAME skeleton_install
  COMMAND sh -c [=[
set -e
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$0" --install "$1" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/zelko"
for name in parser1 parser2 zelkolex; do
  "$2" decode "$prefix/share/zelko/$name.gen" "$prefix/$name.txt"
  cmp "$prefix/$name.txt" "$3/$name.txt"
done
mkdir "$prefix/work"
cd "$prefix/work"
printf "%%%%\n%%%%\ne : e '+' t { \$\$ = \$1; } | t ;\nt : x ;\n%%%%\n" > g.zy
"$prefix/bin/zelko" g.zy >/dev/null
grep -qxF "$(head -n 1 "$3/parser1.txt")" lrparser.c
printf '/* from the working directory */\n' > own.txt
"$2" encode own.txt parser2.gen
"$prefix/bin/zelko" g.zy >/dev/null
grep -qx '/\* from the working directory \*/' lrparser.c
]=] ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} $<TARGET_FILE:zelko-skel> ${CMAKE_SOURCE_DIR}/skeleton)
set_tests_properties(skeleton_install PROPERTIES LABELS install)

# The tool's statuses: a usage error, an unreadable input and a damaged file
# fail with 1 and leave no partial output behind; an intact round trip is exact.
add_test(NAME zelko_skel_tool
  COMMAND sh -c [=[
set -e
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'line one\r\nline two\nno newline' > plain.txt
"$0" encode plain.txt s.gen
"$0" decode s.gen back.txt
cmp plain.txt back.txt
test "$(wc -c < s.gen)" -eq $(( $(wc -c < plain.txt) + 1 ))
status=0; "$0" encode > usage.out || status=$?
test $status -eq 1
grep -q '^usage: zelko-skel encode|decode IN OUT$' usage.out
status=0; "$0" encode missing.txt out.gen > missing.out || status=$?
test $status -eq 1
test ! -e out.gen
test ! -e out.gen.part
grep -qx '\[ZELKO\] Error: can not open file missing.txt to read.' missing.out
printf 'X' | dd of=s.gen bs=1 seek=2 conv=notrunc 2>/dev/null
status=0; "$0" decode s.gen damaged.txt > damaged.out || status=$?
test $status -eq 1
grep -q '^Error in checksum => stored: ' damaged.out
test "$(wc -c < damaged.txt)" -eq "$(wc -c < plain.txt)"
]=] $<TARGET_FILE:zelko-skel>)
set_tests_properties(zelko_skel_tool PROPERTIES LABELS install)
