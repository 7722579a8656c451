#!/usr/bin/env bash
# Cross-builds the Windows x86-64 static libraries the program needs (zlib, libpng, pixman,
# FreeType, HarfBuzz, cairo, SDL2) from Debian's source packages, pinned to exact versions, into
# a prefix. The prefix is cached outside the clone under a key made of this script and its
# companions, so a second build on the same machine skips this step.
#   build-deps.sh            prints the prefix on its last line
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The pinned source packages, in the order built below, from the list of components.
versions=()
while IFS='|' read -r _ origin package version _; do
  if [ "$origin" = built ]; then versions+=("$package=$version"); fi
done < <(grep -v '^#' "$here/components.txt")
# The versions are what the list gives the build; its other fields (licences, texts) do not change
# the libraries, so editing them keeps the prefix.
key=$( (printf '%s\n' "${versions[@]}"; cat "$here/build-deps.sh" "$here/toolchain.cmake") |
  sha256sum | cut -c1-16)
cache=${BRINDEL_WINDOWS_CACHE:-/var/cache/brindel-windows}
prefix=$cache/deps-$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

host=x86_64-w64-mingw32
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
export STRIP=$host-strip RC=$host-windres WINDRES=$host-windres
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
jobs=$(nproc)
# Optimised for size, and every function and object in a section of its own, so that the
# program's link keeps only what it uses.
export CFLAGS="-Os -ffunction-sections -fdata-sections"
export CXXFLAGS=$CFLAGS

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Assertion messages carry their source's path into the program: the random build folder and this
# machine's cache folder would make every build's bytes differ.
maps="-ffile-prefix-map=$work/= -ffile-prefix-map=$prefix/=deps/"
export CFLAGS="$CFLAGS $maps" CXXFLAGS="$CXXFLAGS $maps"
# Prefixes of other versions of this script are of no further use.
rm -rf "$cache"/deps-*
mkdir -p "$prefix"

log() { echo "== $*" >&2; }
# Runs a build step quietly; on failure shows the end of its output.
quiet() {
  "$@" >"$work/step.log" 2>&1 || { tail -n 40 "$work/step.log" >&2; echo "failed: $*" >&2; exit 1; }
}

# The upstream tarball of a pinned source package, unpacked into $work/<package>.
fetch() {
  local pinned=$1 name=${1%%=*}
  mkdir -p "$work/download/$name"
  # A Debian tarball that is no longer served fails the call; the upstream one is all we use.
  (cd "$work/download/$name" && apt-get source --download-only -qq "$pinned" >/dev/null 2>&1) || true
  local orig
  orig=$(ls "$work/download/$name"/*.orig.tar.* 2>/dev/null | grep -v -- '-ft2\|\.asc$' | head -n 1 || true)
  [ -n "$orig" ] || { echo "cannot download the source of $pinned (is a deb-src entry set up?)" >&2; exit 1; }
  mkdir -p "$work/$name"
  tar -xf "$orig" -C "$work/$name" --strip-components=1
  echo "$work/$name"
}

# No c_args or cpp_args here: Meson 1.0.1 takes a cross file's c_args instead of CFLAGS, not as
# well, and the libraries would lose the size flags and the prefix maps above.
cat >"$work/cross.meson" <<MESON
[binaries]
c = '$CC'
cpp = '$CXX'
ar = '$AR'
strip = '$STRIP'
windres = '$RC'
pkgconfig = 'pkg-config'

[properties]
pkg_config_libdir = '$prefix/lib/pkgconfig'

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
MESON

meson_build() {
  local src=$1
  shift
  quiet meson setup "$src/_build" "$src" --cross-file "$work/cross.meson" --prefix "$prefix" \
    --libdir lib --buildtype minsize --default-library static --wrap-mode nofallback "$@"
  quiet ninja -C "$src/_build" install
}

log zlib
src=$(fetch "${versions[0]}")
cd "$src"
CHOST=$host quiet ./configure --static --prefix="$prefix"
quiet make -j"$jobs" libz.a
quiet make install

log libpng
src=$(fetch "${versions[1]}")
cd "$src"
quiet ./configure --host=$host --prefix="$prefix" --enable-static --disable-shared \
  --disable-tools CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
quiet make -j"$jobs"
quiet make install

log pixman
src=$(fetch "${versions[2]}")
# Its Meson build (0.42.2) marks every function dllexport on Windows, static library or not: the
# program would export them all (tools/windows/test.sh checks it exports nothing).
sed -i "s/libpixman_extra_cargs = \['-DPIXMAN_API=__declspec(dllexport)'\]//" "$src/pixman/meson.build"
meson_build "$src" -Dtests=disabled -Dgtk=disabled -Dlibpng=disabled -Dopenmp=disabled \
  -Dtimers=false -Dgnuplot=false

log freetype
src=$(fetch "${versions[3]}")
# Likewise FreeType's (2.12.1), through DLL_EXPORT.
sed -i "s/ft2_defines += \['-DDLL_EXPORT=1'\]//" "$src/meson.build"
# The program opens only its own TrueType faces: FreeType's drivers for other formats, the
# PostScript hinter and helpers they need, the SDF and SVG renderers and the .Z reader would sit
# in it unused, since FT_Init_FreeType refers to every module ftmodule.h lists (about 190 kB).
# Meson compiles the modules modules.cfg lists, but ftinit.c includes the source tree's
# ftmodule.h, not the one Meson makes from that list: it is made here from the list too.
for module in type1 cff cid pfr type42 winfonts pcf bdf pshinter svg sdf lzw psaux; do
  grep -q "^[A-Z]*_MODULES += $module\$" "$src/modules.cfg" ||
    { echo "FreeType's modules.cfg no longer lists $module" >&2; exit 1; }
  sed -i "s/^\([A-Z]*_MODULES += $module\)\$/# \1/" "$src/modules.cfg"
done
quiet python3 "$src/builds/meson/parse_modules_cfg.py" --format=ftmodule.h "$src/modules.cfg" \
  --output "$src/include/freetype/config/ftmodule.h"
meson_build "$src" -Dzlib=disabled -Dpng=disabled -Dbrotli=disabled -Dbzip2=disabled \
  -Dharfbuzz=disabled -Dtests=disabled

log harfbuzz
src=$(fetch "${versions[4]}")
meson_build "$src" -Dglib=disabled -Dgobject=disabled -Dcairo=disabled -Dchafa=disabled \
  -Dicu=disabled -Dfreetype=enabled -Dtests=disabled -Ddocs=disabled -Dintrospection=disabled \
  -Dbenchmark=disabled

log cairo
src=$(fetch "${versions[5]}")
# Static cairo on Windows initialises its mutexes only from DllMain, which a static program never
# runs: without this constructor the first FreeType face hangs.
cat >>"$src/src/cairo-mutex.c" <<'C'

#if defined(_WIN32) && defined(CAIRO_WIN32_STATIC_BUILD)
static void __attribute__((constructor)) _cairo_static_mutex_initialize(void) {
  CAIRO_MUTEX_INITIALIZE();
}
#endif
C
# Its configure adds _FORTIFY_SOURCE, whose checked functions MinGW links only with -lssp.
sed -i 's/-Wp,-D_FORTIFY_SOURCE=2//g' "$src/configure"
cd "$src"
quiet ./configure --host=$host --prefix="$prefix" --enable-static --disable-shared \
  --enable-win32 --enable-win32-font --enable-ft --disable-fc --enable-png \
  --disable-xlib --disable-xcb --disable-quartz --disable-gobject --disable-trace \
  --disable-interpreter --disable-script --disable-ps --disable-pdf --disable-svg \
  --disable-full-testing --disable-symbol-lookup \
  CFLAGS="$CFLAGS -DCAIRO_WIN32_STATIC_BUILD=1" CPPFLAGS="-I$prefix/include" \
  LDFLAGS="-L$prefix/lib"
quiet make -j"$jobs" -C src
quiet make -C src install
# What a static link of cairo also needs from Windows.
sed -i 's/^Libs.private: \(.*\)$/Libs.private: \1 -lgdi32 -lmsimg32/' "$prefix"/lib/pkgconfig/cairo*.pc
sed -i 's/^Cflags: \(.*\)$/Cflags: \1 -DCAIRO_WIN32_STATIC_BUILD=1/' "$prefix"/lib/pkgconfig/cairo.pc

log SDL2
src=$(fetch "${versions[6]}")
# Only what the program uses: video (the Windows driver, its window surface and message boxes),
# events and timers, with threads, loadso and cpuinfo that these need. The program presents
# through the window surface, so neither SDL's renderers nor OpenGL, Vulkan or Direct3D.
sdl_without=(AUDIO RENDER JOYSTICK HAPTIC HIDAPI POWER SENSOR FILESYSTEM LOCALE MISC
  OPENGL OPENGLES VULKAN DIRECTX RENDER_D3D WASAPI XINPUT DISKAUDIO DUMMYAUDIO OFFSCREEN)
sdl_options=()
for part in "${sdl_without[@]}"; do sdl_options+=("-DSDL_$part=OFF"); done
# SDL's dynamic API, a table of every SDL function for swapping in another SDL2.dll at run time,
# keeps all of SDL in the program whatever it calls. Off, the link keeps only what the program
# uses; the program is one file, replaced whole by its installer. SDL 2.26.5 has no option for it.
sed -i 's/^#define SDL_DYNAMIC_API 1$/#define SDL_DYNAMIC_API 0/' "$src/src/dynapi/SDL_dynapi.h"
grep -q '^#define SDL_DYNAMIC_API 0$' "$src/src/dynapi/SDL_dynapi.h" ||
  { echo "SDL_dynapi.h no longer has the switch this script turns off" >&2; exit 1; }
quiet cmake -S "$src" -B "$src/_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
  -DSDL_TEST=OFF "${sdl_options[@]}"
quiet ninja -C "$src/_build" install

# The size flags reached every library, whichever build system it has: a function of each in a
# section of its own. grep reads all of objdump's output: stopping at the first match (-q), it
# would break objdump's pipe, which pipefail counts as a failure.
for probe in libz.a:deflate libpng16.a:png_create_read_struct \
  libpixman-1.a:pixman_image_create_bits libfreetype.a:FT_Init_FreeType \
  libharfbuzz.a:hb_buffer_create libcairo.a:cairo_create libSDL2.a:SDL_CreateWindow; do
  $host-objdump -h "$prefix/lib/${probe%%:*}" | grep -F ".text\$${probe#*:} " >/dev/null ||
    { echo "${probe%%:*} was built without -ffunction-sections" >&2; exit 1; }
done
touch "$prefix/.complete"
echo "$prefix"
