#!/usr/bin/env bash
# Builds the Windows program and lays it out as a Windows user downloads it:
#   <build>/package/revivov/     revivov.exe, the DLLs it needs, tcl/ and tk/ (the Tcl and Tk script
#                                libraries), tcl8/ (Tcl's modules, msgcat among them), and the files
#                                of resources/ (default_config.json, README.md, app_icon.ico, app_icon.png),
#                                VERSIONS.txt (every library it ships and its version)
#   <build>/package/revivov-<version>-windows-x64.zip   that folder, zipped
# Usage: scripts/windows-package.sh        (build folder: REVIVOV_WIN_BUILD_DIR, default build/win;
#                                           REVIVOV_JOBS: parallel jobs, default nproc)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="${REVIVOV_WIN_BUILD_DIR:-$root/build/win}"
export REVIVOV_WIN_BUILD_DIR=$build

bash scripts/windows-build.sh --target revivov
prefix=$(bash scripts/windows-deps.sh --prefix)
host=x86_64-w64-mingw32

package=$build/package
out=$package/revivov
rm -rf "$package"
mkdir -p "$out"

cp "$build/revivov.exe" "$out/"
cp -r "$prefix/lib/tcl8.6" "$out/tcl"
cp -r "$prefix/lib/tk8.6" "$out/tk"
cp -r "$prefix/lib/tcl8" "$out/tcl8"
rm -rf "$out/tk/demos"
cp -r resources/. "$out/"

# The DLLs: every import of the program and of the DLLs copied, found among the libraries built
# for Windows or the compiler's runtime. Any other import must be a DLL of Windows itself, which
# mingw-w64 has an import library for.
search=("$prefix/bin" "$(dirname "$($host-g++-posix -print-file-name=libstdc++-6.dll)")" "/usr/$host/lib")
imports_of() { $host-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'; }
find_dll() {
  local dir
  for dir in "${search[@]}"; do
    [ -f "$dir/$1" ] && { echo "$dir/$1"; return; }
  done
  return 1
}
queue=("$out/revivov.exe")
declare -A seen=()
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  while read -r dll; do
    key=${dll,,}
    [ -n "${seen[$key]:-}" ] && continue
    seen[$key]=1
    if path=$(find_dll "$dll"); then
      cp "$path" "$out/"
      queue+=("$out/$dll")
    elif [ ! -f "/usr/$host/lib/lib${key%.dll}.a" ]; then
      echo "windows-package: $(basename "$file") needs $dll, which is neither built nor part of Windows" >&2
      exit 1
    fi
  done < <(imports_of "$file")
done

# What a user downloads carries no symbol tables.
$host-strip --strip-unneeded "$out"/*.dll
$host-strip "$out/revivov.exe"

# Every library shipped and its version: those of the prefix, the compiler's runtime, the program.
{
  grep -v ' (tests and benchmarks only)$' "$prefix/VERSIONS.txt"
  echo "mingw-w64 runtime (libwinpthread-1.dll) $(dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev 2>/dev/null || echo unknown)"
  echo "C++ runtime linked statically: $($host-g++-posix -dumpfullversion) (Debian gcc-mingw-w64 $(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix 2>/dev/null || echo unknown))"
} >"$out/VERSIONS.txt"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
zip_file=$package/revivov-${version}-windows-x64.zip
(cd "$package" && zip -q -r -X "$zip_file" revivov)
echo "== Windows package: $out" >&2
ls "$out" >&2
echo "$zip_file"
