#!/usr/bin/env bash
# Builds the libraries the Windows program links (zlib, expat, libzip, nlohmann-json, GoogleTest,
# ICU, Tcl, Tk; Google Benchmark for the benchmarks) for 64-bit Windows with the mingw-w64 cross compiler, from Debian's source
# packages, into a cache folder outside the repo. A library is rebuilt only when its stamp is
# missing, was made by an older recipe, or is older than a library it is built against.
#
# Usage: scripts/windows-deps.sh            build what is missing, print the prefix at the end
#        scripts/windows-deps.sh --prefix   only print the prefix
# Environment: REVIVOV_WIN_DEPS (cache folder, default ~/.cache/revivov-win-deps),
#              REVIVOV_JOBS (parallel jobs, default nproc).
#
# Layout of the cache:
#   prefix/   what the program builds against: bin/ (DLLs), lib/ (import libraries, pkgconfig/,
#             cmake/, tcl8.6/, tk8.6/, tcl8/), include/, share/
#   apt/      a private deb-src list, package lists and apt cache (the machine's own stay untouched)
#   sources/  downloaded source packages, one folder per package
#   work/     unpacked sources and build trees (removed after a successful build, except Tcl's
#             source, whose private headers Tk builds against)
#   stamps/   one file per library: recipe revision and source version
#   logs/     one build log per library
set -euo pipefail

CACHE=${REVIVOV_WIN_DEPS:-$HOME/.cache/revivov-win-deps}
PREFIX=$CACHE/prefix
if [ "${1:-}" = "--prefix" ]; then
  echo "$PREFIX"
  exit 0
fi

HOST=x86_64-w64-mingw32
CC=$HOST-gcc-posix
CXX=$HOST-g++-posix
JOBS=${REVIVOV_JOBS:-$(nproc)}
APT=$CACHE/apt

# Library -> Debian source package, recipe revision (bump to force a rebuild), libraries it uses.
LIBS=(zlib expat libzip json gtest icu tcl tk benchmark)
declare -A SOURCE=([zlib]=zlib [expat]=expat [libzip]=libzip [json]=nlohmann-json3 [gtest]=googletest
  [icu]=icu [tcl]=tcl8.6 [tk]=tk8.6 [benchmark]=benchmark)
declare -A RECIPE=([zlib]=1 [expat]=1 [libzip]=1 [json]=1 [gtest]=1 [icu]=2 [tcl]=1 [tk]=1 [benchmark]=1)
declare -A USES=([libzip]="zlib" [tcl]="zlib" [tk]="tcl")
# Linked only by the tests and benchmarks: marked so in VERSIONS.txt, and not in the package's.
TEST_ONLY=" gtest benchmark "

log() { echo "== windows-deps: $*" >&2; }
die() { echo "windows-deps: $*" >&2; exit 1; }

bash "$(dirname "$0")/deps.sh" --windows
for tool in "$CC" "$CXX" $HOST-windres $HOST-strip cmake ninja pkg-config dpkg-source tclsh8.6; do
  command -v "$tool" >/dev/null || die "missing $tool (bash scripts/deps.sh --windows installs it)"
done

mkdir -p "$CACHE" "$PREFIX"/{bin,lib/pkgconfig,include} "$CACHE"/{sources,work,stamps,logs}
# One build at a time per cache folder.
exec 9>"$CACHE/.lock"
flock 9

# ---------------------------------------------------------------------------------------------
# Sources through apt with private state: its own deb-src list, lists folder and cache.

APT_OPTS=(
  -o "Dir::Etc::SourceList=$APT/sources.list"
  -o "Dir::Etc::SourceParts=$APT/sources.list.d"
  -o "Dir::State::Lists=$APT/lists"
  -o "Dir::Cache=$APT/cache"
  -o "Dir::Etc::Preferences=$APT/preferences"
  -o "Dir::Etc::PreferencesParts=$APT/preferences.d"
  -o "APT::Get::List-Cleanup=false"
)
# As root apt drops to its sandbox user, which cannot enter a private home folder.
[ "$(id -u)" -eq 0 ] && APT_OPTS+=(-o "APT::Sandbox::User=root")

# Writes deb-src entries for every deb entry of the machine's own list (one-line and deb822 forms).
write_source_list() {
  mkdir -p "$APT"/{lists/partial,cache/archives/partial,sources.list.d,preferences.d}
  : >"$APT/preferences"
  : >"$APT/sources.list.new"
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$APT/sources.list.new"
  done
  mv "$APT/sources.list.new" "$APT/sources.list"
  rm -f "$APT"/sources.list.d/*.sources
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '/^Types:/ { if ($0 ~ /[[:space:]]deb([[:space:]]|$)/) print "Types: deb-src"; else print "Types: none"; next }
         { print }' "$f" >"$APT/sources.list.d/$(basename "$f")"
  done
  grep -qs '^deb-src\|^Types: deb-src' "$APT/sources.list" "$APT"/sources.list.d/*.sources ||
    die "no deb entries in /etc/apt/sources.list or /etc/apt/sources.list.d"
}

APT_UPDATED=0
apt_update_once() {
  [ "$APT_UPDATED" -eq 1 ] && return
  write_source_list
  log "apt-get update (private deb-src list in $APT)"
  apt-get "${APT_OPTS[@]}" update -qq >"$CACHE/logs/apt-update.log" 2>&1 ||
    { tail -20 "$CACHE/logs/apt-update.log" >&2; die "apt-get update failed"; }
  APT_UPDATED=1
}

# Downloads a source package into sources/<package>/ unless it is there. A mirror may list a
# version whose files it does not serve: then the older versions listed are tried in turn.
download_source() {
  local pkg=$1 dir=$CACHE/sources/$1
  ls "$dir"/*.dsc >/dev/null 2>&1 && return
  apt_update_once
  local versions
  # Newest first.
  versions=$(apt-cache "${APT_OPTS[@]}" showsrc "$pkg" 2>/dev/null | awk -v p="$pkg" '
    /^Package:/ { cur = $2 } /^Version:/ && cur == p { print $2 }' | sort -u -r -V)
  [ -n "$versions" ] || die "no source package $pkg in the deb-src list"
  local v tmp
  for v in $versions; do
    tmp=$(mktemp -d "$CACHE/sources/.dl.XXXXXX")
    if (cd "$tmp" && apt-get "${APT_OPTS[@]}" source --download-only -qq "$pkg=$v" >>"$CACHE/logs/apt-source.log" 2>&1); then
      rm -rf "$dir"
      mv "$tmp" "$dir"
      log "downloaded $pkg $v"
      return
    fi
    rm -rf "$tmp"
    log "could not download $pkg $v, trying an older version"
  done
  die "no version of $pkg could be downloaded (see $CACHE/logs/apt-source.log)"
}

source_version() { sed -n 's/^Version: //p' "$CACHE"/sources/"$1"/*.dsc | head -1; }

# Unpacks a library's source (with Debian's patches applied) into work/<lib>/src.
unpack() {
  local lib=$1 pkg=${SOURCE[$1]}
  download_source "$pkg"
  rm -rf "$CACHE/work/$lib"
  mkdir -p "$CACHE/work/$lib"
  local dsc=("$CACHE"/sources/"$pkg"/*.dsc)
  dpkg-source --no-check -x "${dsc[0]}" "$CACHE/work/$lib/src" >/dev/null
}

# ---------------------------------------------------------------------------------------------
# Cross-compilation helpers.

TOOLCHAIN=$CACHE/toolchain-deps.cmake
cat >"$TOOLCHAIN.new" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $CC)
set(CMAKE_CXX_COMPILER $CXX)
set(CMAKE_RC_COMPILER $HOST-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$HOST $PREFIX)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
mv "$TOOLCHAIN.new" "$TOOLCHAIN"

export PKG_CONFIG_LIBDIR=$PREFIX/lib/pkgconfig:$PREFIX/share/pkgconfig
unset PKG_CONFIG_PATH

cmake_build() { # source dir, extra cmake options...
  local src=$1
  shift
  cmake -S "$src" -B "$src/../build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" "$@"
  cmake --build "$src/../build" -j "$JOBS"
  cmake --install "$src/../build"
}

# Makes every pkg-config file of the prefix relative to its own folder, so the cache can move.
relocate_pc_files() {
  local f
  for f in "$PREFIX"/lib/pkgconfig/*.pc "$PREFIX"/share/pkgconfig/*.pc; do
    [ -f "$f" ] && sed -i "s|$PREFIX|\${pcfiledir}/../..|g" "$f"
  done
  return 0
}

# ---------------------------------------------------------------------------------------------
# Recipes. Each runs in work/<lib>/ with the source in src/, output going to logs/<lib>.log.

build_zlib() {
  # Debian's zlib source has no win32/ folder (and so no .def or .rc): link the DLL directly;
  # the linker exports every symbol.
  cd src
  local objs=() c
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite inflate infback inftrees \
    inffast trees uncompr zutil; do
    $CC -O2 -c "$c.c" -o "$c.o" &
    objs+=("$c.o")
  done
  wait
  $CC -shared -o zlib1.dll "${objs[@]}" -Wl,--out-implib,libz.dll.a
  $HOST-strip --strip-unneeded zlib1.dll
  install -m644 zlib.h zconf.h "$PREFIX/include/"
  install -m644 libz.dll.a "$PREFIX/lib/"
  install -m755 zlib1.dll "$PREFIX/bin/"
  local version
  version=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' zlib.h)
  cat >"$PREFIX/lib/pkgconfig/zlib.pc" <<EOF
prefix=\${pcfiledir}/../..
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: zlib
Description: zlib compression library
Version: $version
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
EOF
}

build_expat() {
  # Debian's security patches test "#if XML_DTD == 1", as its autotools build defines it; the
  # CMake template defines it empty.
  sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/; s/^#cmakedefine XML_NS$/#cmakedefine XML_NS 1/' \
    src/expat/expat_config.h.cmake
  cmake_build src/expat -DEXPAT_SHARED_LIBS=ON -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
    -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF -DEXPAT_BUILD_PKGCONFIG=ON
}

build_libzip() {
  cmake_build src -DBUILD_SHARED_LIBS=ON -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF \
    -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF \
    -DENABLE_LZMA=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
}

build_json() {
  cmake_build src -DJSON_BuildTests=OFF -DJSON_Install=ON -DJSON_MultipleHeaders=ON
}

build_gtest() {
  # Static libraries; on Windows GoogleTest uses the native threads, not pthreads.
  cmake_build src -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
    -Dgtest_disable_pthreads=ON -Dgtest_force_shared_crt=ON
}

build_benchmark() {
  # Static, as GoogleTest; its own tests would need GoogleTest inside its tree. Its version comes
  # from Git tags, which a source package lacks: Debian's rules pass the upstream version.
  local version
  version=$(source_version benchmark)
  version=${version#*:}
  cmake_build src -DGIT_VERSION="${version%-*}" -DBUILD_SHARED_LIBS=OFF -DBENCHMARK_ENABLE_TESTING=OFF \
    -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_INSTALL_DOCS=OFF \
    -DBENCHMARK_ENABLE_INSTALL=ON
}

# Options shared by the native (tools) and the Windows configuration of ICU.
ICU_OPTIONS=(--disable-tests --disable-samples --disable-extras --disable-icuio --disable-layoutex
  --disable-debug --enable-release)

build_icu() {
  # The C++ runtime is linked into ICU's DLLs (only its C API is used across them), so the program
  # needs no libstdc++ DLL beside it; each DLL keeps the runtime's symbols to itself.
  # ICU's cross build runs its own tools (pkgdata, icupkg ...) from a native build tree; the
  # native tree needs only the libraries and tools, not its own data.
  mkdir -p native windows
  (
    cd native
    ../src/source/configure "${ICU_OPTIONS[@]}" --disable-static --enable-shared CC=gcc CXX=g++
    make -j "$JOBS" all-local
    mkdir -p lib bin
    local dir
    for dir in stubdata common i18n tools; do make -j "$JOBS" -C "$dir"; done
  )
  (
    cd windows
    ../src/source/configure "${ICU_OPTIONS[@]}" --disable-tools --host=$HOST \
      --build="$(../src/source/config.guess)" --with-cross-build="$PWD/../native" --prefix="$PREFIX" \
      --enable-shared --disable-static --with-data-packaging=library CC="$CC" CXX="$CXX" \
      LDFLAGS="-static-libgcc -static-libstdc++ -Wl,--exclude-libs,ALL"
    make -j "$JOBS"
    make install
  )
  rm -rf "$PREFIX/lib/icu" "$PREFIX/share/icu" "$PREFIX/share/man" "$PREFIX/bin/icu-config"
}

# The cross build of Tcl and Tk runs the machine's own tclsh for its install steps.
build_tcl() {
  # Tcl links zlib through compat/zlib/win64: use the zlib built above instead of the DLL that
  # comes with the source.
  cp -f "$PREFIX/lib/libz.dll.a" src/compat/zlib/win64/libz.dll.a
  cp -f "$PREFIX/bin/zlib1.dll" src/compat/zlib/win64/zlib1.dll
  cd src/win
  ./configure --host=$HOST --build="$(../unix/config.guess 2>/dev/null || echo x86_64-pc-linux-gnu)" \
    --prefix="$PREFIX" --enable-64bit --enable-threads CC="$CC" RC=$HOST-windres AR=$HOST-ar \
    RANLIB=$HOST-ranlib
  make -j "$JOBS" TCL_EXE=tclsh8.6
  make install-binaries install-libraries TCL_EXE=tclsh8.6
  write_tcltk_pc tcl8.6 Tcl "$(tcl_config_value tclConfig.sh TCL_VERSION TCL_PATCH_LEVEL)" \
    "-l$(tcl_lib_name tclConfig.sh TCL_LIB_FILE)" ""
}

build_tk() {
  # Tk builds against Tcl's private headers, from the source tree that built the installed Tcl.
  local tcl_src
  tcl_src=$(tcl_config_value "$PREFIX/lib/tclConfig.sh" TCL_SRC_DIR)
  if [ ! -f "$tcl_src/generic/tclInt.h" ]; then
    unpack tcl
    tcl_src=$CACHE/work/tcl/src
  fi
  cd src/win
  ./configure --host=$HOST --build=x86_64-pc-linux-gnu --prefix="$PREFIX" --enable-64bit \
    --enable-threads --with-tcl="$PREFIX/lib" TCL_SRC_DIR="$tcl_src" CC="$CC" RC=$HOST-windres \
    AR=$HOST-ar RANLIB=$HOST-ranlib
  make -j "$JOBS" TCL_SRC_DIR="$tcl_src"
  make install-binaries install-libraries TCL_SRC_DIR="$tcl_src"
  write_tcltk_pc tk8.6 Tk "$(tcl_config_value tkConfig.sh TK_VERSION TK_PATCH_LEVEL)" \
    "-l$(tcl_lib_name tkConfig.sh TK_LIB_FILE)" "tcl8.6"
}

tcl_config_value() { # file, variables: prints their values one after the other
  (
    # shellcheck disable=SC1090
    source "$1"
    shift
    local v
    for v in "$@"; do printf '%s' "${!v}"; done
    echo
  )
}

tcl_lib_name() { # libtcl86.a / libtcl86.dll.a / tcl86.lib -> tcl86
  local f
  f=$(tcl_config_value "$1" "$2")
  f=${f#lib}
  echo "${f%%.*}"
}

write_tcltk_pc() { # name, title, version, libs, requires
  cat >"$PREFIX/lib/pkgconfig/$1.pc" <<EOF
prefix=\${pcfiledir}/../..
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: $2
Description: $2 $3 for 64-bit Windows
Version: $3
Requires: $5
Libs: -L\${libdir} $4
Cflags: -I\${includedir}
EOF
}

# ---------------------------------------------------------------------------------------------

stamp_ok() { # lib: the stamp exists, has this recipe revision and is newer than what it uses
  local lib=$1 stamp=$CACHE/stamps/$1 dep
  [ -f "$stamp" ] && grep -qx "recipe=${RECIPE[$lib]}" "$stamp" || return 1
  for dep in ${USES[$lib]:-}; do
    [ "$stamp" -nt "$CACHE/stamps/$dep" ] || return 1
  done
}

start=$(date +%s)
built=()
for lib in "${LIBS[@]}"; do
  stamp_ok "$lib" && continue
  log "building $lib (log: $CACHE/logs/$lib.log)"
  lib_start=$(date +%s)
  rm -f "$CACHE/stamps/$lib"
  unpack "$lib"
  # Not in an if or || list: there bash would ignore set -e inside the recipe.
  set +e
  (
    set -ex
    cd "$CACHE/work/$lib"
    "build_$lib"
  ) >"$CACHE/logs/$lib.log" 2>&1
  status=$?
  set -e
  if [ $status -ne 0 ]; then
    tail -40 "$CACHE/logs/$lib.log" >&2
    die "building $lib failed (full log: $CACHE/logs/$lib.log)"
  fi
  relocate_pc_files
  printf 'recipe=%s\nsource=%s %s\n' "${RECIPE[$lib]}" "${SOURCE[$lib]}" "$(source_version "${SOURCE[$lib]}")" \
    >"$CACHE/stamps/$lib"
  # Tk builds against Tcl's source tree: keep it.
  [ "$lib" = tcl ] || rm -rf "$CACHE/work/$lib"
  built+=("$lib")
  log "built $lib in $(($(date +%s) - lib_start)) s"
done

if [ ${#built[@]} -eq 0 ]; then
  log "all libraries up to date"
else
  log "built ${built[*]} in $(($(date +%s) - start)) s"
fi

# What each library was built from, in prefix/VERSIONS.txt (the package ships it). A source older
# than the one Debian lists (a mirror that did not serve its files) lacks that version's fixes,
# security ones among them: said loudly on every run, and in the file.
newest_listed() {
  apt-cache "${APT_OPTS[@]}" showsrc "$1" 2>/dev/null | awk -v p="$1" '
    /^Package:/ { cur = $2 } /^Version:/ && cur == p { print $2 }' | sort -u -r -V | head -1
}
older=()
{
  echo "Libraries of the Windows program, built from Debian's source packages:"
  for lib in "${LIBS[@]}"; do
    pkg=${SOURCE[$lib]}
    have=$(source_version "$pkg")
    want=$(newest_listed "$pkg")
    note=""
    [[ $TEST_ONLY == *" $lib "* ]] && note=" (tests and benchmarks only)"
    if [ -n "$want" ] && [ "$want" != "$have" ]; then
      echo "$pkg $have (older than Debian's $want, whose source could not be downloaded)$note"
      older+=("$pkg $have instead of $want")
    else
      echo "$pkg $have$note"
    fi
  done
} >"$PREFIX/VERSIONS.txt"
if [ ${#older[@]} -gt 0 ]; then
  {
    echo "################################################################################"
    echo "windows-deps: WARNING: built from an OLDER source than Debian's current version,"
    echo "without that version's (security) fixes:"
    printf '    %s\n' "${older[@]}"
    echo "Remove its folder under $CACHE/sources/ and its stamp to try the download again."
    echo "################################################################################"
  } >&2
fi
echo "$PREFIX"
