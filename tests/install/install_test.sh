#!/usr/bin/env bash
# A program of one's own, as a newcomer makes it: the engine installed into an empty
# prefix, the starter copied out of the repository and built against the installed
# engine with find_package(Quendar), with pkg-config (plain and --static), and with the
# image and pack libraries linked statically; and the starter written in the language,
# built by the installed qndc through qndc_add_program. Every build runs in the display: its
# window must show the starter's picture and end on Escape. Each packed single file does
# the same from an empty folder.
#
# usage: install_test.sh SOURCE_DIR BUILD_DIR   (inside a display: scripts/with-display)
set -euo pipefail
source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
cxx=${CXX:-c++}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "install test: $*" >&2
  exit 1
}
step() { echo "== $*"; }

step "install into an empty prefix"
prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" > "$work/install.log" ||
  { cat "$work/install.log"; fail "cmake --install failed"; }
for file in include/quendar.h include/quendar/sprites.h lib/libquendar.a bin/packmedia bin/mapc \
            lib/cmake/Quendar/QuendarConfig.cmake lib/pkgconfig/quendar.pc; do
  [ -f "$prefix/$file" ] || fail "the install lacks $file"
done

cp -r "$source_dir/examples/starter" "$work/starter"

step "build with find_package(Quendar)"
cmake -S "$work/starter" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" > "$work/cmake.log" &&
  cmake --build "$work/cmake" >> "$work/cmake.log" 2>&1 ||
  { cat "$work/cmake.log"; fail "the starter does not build with find_package(Quendar)"; }
if grep -q "packmedia: warning" "$work/cmake.log"; then
  cat "$work/cmake.log"
  fail "packing the starter warned"
fi

step "build with pkg-config --libs and --libs --static"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
for variant in plain static; do
  flags=""
  if [ "$variant" = static ]; then flags="--static"; fi
  mkdir -p "$work/pc-$variant"
  # shellcheck disable=SC2046  # the flags are words
  "$cxx" -o "$work/pc-$variant/starter" "$work/starter/starter.cpp" $(pkg-config $flags --cflags --libs quendar) ||
    fail "the starter does not build with pkg-config $flags --cflags --libs quendar"
  cp -r "$work/starter/Media" "$work/pc-$variant/"
done

step "build with the static image and pack libraries"
cmake -S "$work/starter" -B "$work/cmake-static" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
  -DQUENDAR_STATIC_LIBS=ON > "$work/cmake-static.log" &&
  cmake --build "$work/cmake-static" >> "$work/cmake-static.log" 2>&1 ||
  { cat "$work/cmake-static.log"; fail "the starter does not build with QUENDAR_STATIC_LIBS=ON"; }
# What a program links itself (readelf's NEEDED entries); ldd would also list what other
# libraries pull in, which is not the program's choice.
readelf -d "$work/cmake-static/packed/starter" | grep NEEDED > "$work/needed.txt"
for library in liblzo2 libpng16 libjpeg; do
  if grep -q "$library" "$work/needed.txt"; then
    cat "$work/needed.txt"
    fail "the static build still links $library"
  fi
done
readelf -d "$work/cmake/packed/starter" | grep NEEDED | grep -q "liblzo2" || fail "the shared build does not link liblzo2"

step "build the starter written in the language with find_package(Quendar) and qndc_add_program"
mkdir "$work/qnd"
cp -r "$work/starter/Media" "$work/qnd/"
cat > "$work/qnd/starter.qnd" <<'END'
SETTINGS
  ScreenWidth = 320
  ScreenHeight = 240
  ProgramName = "Starter"
END SETTINGS
DIM star AS INTEGER = GenSprite()
LoadSprite "Media/star.bmp", star
DO
  ClearScreen 0
  DrawSprite star, 128, 88
  ShowScreen
LOOP
END
cat > "$work/qnd/CMakeLists.txt" <<'END'
cmake_minimum_required(VERSION 3.25)
project(starter CXX)
find_package(Quendar REQUIRED)
qndc_add_program(starter SOURCES starter.qnd MEDIA Media PACKED)
END
[ -x "$prefix/bin/qndc" ] || fail "the install lacks bin/qndc"
# The installed qndc must find the installed engine, not the build tree's.
(unset PKG_CONFIG_PATH
 cmake -S "$work/qnd" -B "$work/qnd/build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" > "$work/qnd.log" &&
   cmake --build "$work/qnd/build" --verbose >> "$work/qnd.log" 2>&1) ||
  { cat "$work/qnd.log"; fail "the starter in the language does not build with qndc_add_program"; }
grep -q "$prefix/bin/qndc" "$work/qnd.log" || { cat "$work/qnd.log"; fail "qndc_add_program did not run the installed qndc"; }

step "configure a project that builds the engine inside it with add_subdirectory"
mkdir "$work/parent"
cp -r "$work/starter/starter.cpp" "$work/starter/Media" "$work/parent/"
cat > "$work/parent/CMakeLists.txt" <<END
cmake_minimum_required(VERSION 3.25)
project(parent CXX)
add_subdirectory("$source_dir" quendar)
quendar_add_program(starter SOURCES starter.cpp MEDIA Media PACKED)
END
cmake -S "$work/parent" -B "$work/parent/build" > "$work/parent.log" 2>&1 ||
  { cat "$work/parent.log"; fail "add_subdirectory of the repository does not configure"; }
cmake --build "$work/parent/build" --target help > "$work/parent-targets.txt"
for target in quendar packmedia mapc starter starter_packed; do
  grep -qx "\.\.\. $target" "$work/parent-targets.txt" || fail "add_subdirectory gives no target $target"
done
for target in test_io HopTrail_1 hello; do
  if grep -qx "\.\.\. $target" "$work/parent-targets.txt"; then
    fail "add_subdirectory builds $target, which only the repository's own build needs"
  fi
done

# The pixel of the screen at (x, y) as #RRGGBB.
pixel() {
  import -window root -crop "1x1+$1+$2" +repage -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -1
}

# Runs ./starter in a folder: its window must show the picture (blue corner, yellow
# middle, drawn at 128, 88 on black) and the program must end with 0 on Escape.
run_starter() {
  local folder=$1 what=$2
  [ -x "$folder/starter" ] || fail "$what: no program in $folder"
  (cd "$folder" && exec ./starter) &
  local pid=$!
  local window
  window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Starter$' | head -1) ||
    { kill "$pid" 2>/dev/null; fail "$what: no window"; }
  eval "$(xdotool getwindowgeometry --shell "$window")"
  local corner="" middle="" background=""
  for _ in $(seq 1 100); do
    corner=$(pixel $((X + 130)) $((Y + 90)))
    middle=$(pixel $((X + 160)) $((Y + 120)))
    background=$(pixel $((X + 10)) $((Y + 10)))
    [ "$corner $middle $background" = "#2080E0 #FFD020 #000000" ] && break
    sleep 0.1
  done
  if [ "$corner $middle $background" != "#2080E0 #FFD020 #000000" ]; then
    kill "$pid" 2>/dev/null
    fail "$what: the window shows $corner $middle $background, not the picture"
  fi
  # The key is held for a few frames, as a person presses it.
  xdotool windowfocus --sync "$window" keydown Escape sleep 0.15 keyup Escape
  local ended=0
  for _ in $(seq 1 300); do
    if ! kill -0 "$pid" 2>/dev/null; then ended=1; break; fi
    sleep 0.1
  done
  if [ "$ended" = 0 ]; then
    kill "$pid" 2>/dev/null
    fail "$what: Escape did not end the program"
  fi
  local code=0
  wait "$pid" || code=$?
  [ "$code" = 0 ] || fail "$what: ended with $code"
  echo "$what: ran, showed its picture, ended on Escape"
}

step "run each build"
run_starter "$work/cmake" "find_package build"
run_starter "$work/pc-plain" "pkg-config build"
run_starter "$work/pc-static" "pkg-config --static build"
run_starter "$work/qnd/build" "qndc_add_program build"
for build in cmake cmake-static qnd/build; do
  mkdir -p "$work/empty-$build"
  cp "$work/$build/packed/starter" "$work/empty-$build/"
  run_starter "$work/empty-$build" "packed file of the $build build, alone in a folder"
done
echo "install test: passed"
