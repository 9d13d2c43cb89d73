#!/bin/sh
# package_test.sh CMAKE BUILD_DIR PROJECT_DIR VERSION
# Builds the project in PROJECT_DIR against zelko installed into a fresh prefix
# and against the build tree (ZELKO_DIR), its two parsers generated in parallel;
# runs both programs, and checks that a changed grammar is generated again
# while an unchanged build does nothing.
set -eu
cmake=$1 build=$2 project=$3 version=$4
work=$(mktemp -d "$build/package-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
generator=""
if command -v ninja >/dev/null 2>&1; then generator="-G Ninja"; fi

fail() { echo "FAIL: $*"; [ -f "$log" ] && cat "$log"; exit 1; }

check_project() {
  name=$1 expected_exe=$2
  shift 2
  src="$work/$name-src" bin="$work/$name-build" log="$work/$name.log"
  cp -R "$project" "$src"
  "$cmake" -S "$src" -B "$bin" $generator "$@" >"$log" 2>&1 || fail "$name: configure"
  test "$(cat "$bin/found.txt")" = "$version $expected_exe" || fail "$name: found $(cat "$bin/found.txt")"
  "$cmake" --build "$bin" -j 4 >>"$log" 2>&1 || fail "$name: build"

  test "$(printf '1+2+3\n4\n' | "$bin/sum")" = "$(printf '6\n4')" || fail "$name: sum"
  (cd "$bin/gen" && printf 'ID ID ID\n' | ../words) || fail "$name: words"
  status=0
  (cd "$bin/gen" && printf 'ID + ID\n' | ../words) >/dev/null 2>&1 || status=$?
  test $status -eq 1 || fail "$name: words took a bad sentence ($status)"
  test -f "$bin/gen/lalr2.tbl" || fail "$name: no table file beside gen/words.c"
  test "$(cat "$bin/outputs.txt")" = "$bin/sum_parser.c;$bin/gen/words.c;$bin/gen/lalr2.tbl" ||
    fail "$name: outputs $(cat "$bin/outputs.txt")"
  for f in gram.tmp sa.tmp prec.tmp suport.tmp lrp.tab; do
    test ! -e "$bin/$f" && test ! -e "$bin/gen/$f" || fail "$name: $f left in an output folder"
  done

  "$cmake" --build "$bin" >"$work/again.log" 2>&1
  ! grep -q Generating "$work/again.log" || fail "$name: an unchanged build ran zelko"
  if [ "$name" = installed ]; then
    sleep 1 && touch "$expected_exe"
    "$cmake" --build "$bin" >"$work/again.log" 2>&1
    test "$(grep -c Generating "$work/again.log")" -eq 2 || fail "$name: a new zelko did not regenerate both parsers"
  fi
  sed 's/"%ld\\n"/"= %ld\\n"/' "$src/sum.zy" > "$src/sum.new" && mv "$src/sum.new" "$src/sum.zy"
  "$cmake" --build "$bin" >>"$log" 2>&1 || fail "$name: rebuild"
  test "$(printf '1+2\n' | "$bin/sum")" = "= 3" || fail "$name: the changed grammar was not generated again"

  # A grammar with an error fails the build, and keeps failing until mended.
  cp "$src/sum.zy" "$work/sum.good"
  sed 's/^expr :/expr/' "$work/sum.good" > "$src/sum.zy"
  ! "$cmake" --build "$bin" >>"$log" 2>&1 || fail "$name: a broken grammar built"
  ! "$cmake" --build "$bin" >>"$log" 2>&1 || fail "$name: a broken grammar built the second time"
  cp "$work/sum.good" "$src/sum.zy"
  "$cmake" --build "$bin" >>"$log" 2>&1 || fail "$name: the mended grammar did not build"
}

"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
ls "$work"/prefix/lib*/cmake/ZELKO/ZELKOConfig.cmake >/dev/null
check_project installed "$work/prefix/bin/zelko" -DCMAKE_PREFIX_PATH="$work/prefix"
check_project buildtree "$build/zelko" -DZELKO_DIR="$build"

# One name, one working folder: a second parser of the same name is refused.
mkdir "$work/twice"
printf 'cmake_minimum_required(VERSION 3.20)\nproject(twice C)\nfind_package(ZELKO REQUIRED)\nzelko_add_parser(p a.zy)\nzelko_add_parser(p b.zy OUTPUT b.c)\n' \
  > "$work/twice/CMakeLists.txt"
log="$work/twice.log"
! "$cmake" -S "$work/twice" -B "$work/twice/build" -DZELKO_DIR="$build" >"$log" 2>&1 || fail "a name used twice was taken"
grep -q 'zelko_add_parser(p): the name is taken' "$log" || fail "no message for a name used twice"
