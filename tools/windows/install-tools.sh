#!/usr/bin/env bash
# The cross compiler, the build tools of the libraries, NSIS for the installer, osslsigncode and
# openssl to sign the release (and to make the tests' throwaway key), Wine and icoutils for the
# tests, diffoscope with unzip's zipinfo to say why two builds differ, and access to Debian's
# source packages (a deb-src twin of the configured binary archive).
set -euo pipefail
packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
          mingw-w64-tools meson ninja-build cmake pkg-config dpkg-dev autoconf automake libtool
          make xz-utils bzip2 wine wine64 xvfb xdotool x11-utils imagemagick icoutils nsis
          osslsigncode openssl diffoscope-minimal unzip)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sources=/etc/apt/sources.list.d/brindel-deb-src.sources
need_update=0
if [ ! -f "$sources" ] && [ ! -f "${sources%.sources}.list" ]; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed "s/^Types: deb$/Types: deb-src/" /etc/apt/sources.list.d/debian.sources >"$sources"
  else
    grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"${sources%.sources}.list"
  fi
  need_update=1
fi
if [ ${#missing[@]} -gt 0 ] || [ $need_update = 1 ]; then
  apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
