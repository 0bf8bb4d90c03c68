#!/usr/bin/env bash
# Brings every tool the project needs from Debian's packages; safe to run again.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cache="${VQ_CACHE:-$here/.cache}"
mkdir -p "$cache"

# bzip2 unpacks zlib's sources below; setarch (util-linux) is part of every Debian system.
pkgs=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
      wine wine64 xvfb xauth cmake ninja-build googletest fonts-wqy-microhei fonts-wine
      locales imagemagick python3 curl unzip dpkg-dev bzip2)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Wine uses code page 936 only when the zh_CN.UTF-8 locale exists; en_US.UTF-8 gives the
# tests that need code page 1252 a real locale of their own.
missing_locale=""
for loc in zh_CN en_US; do
  if ! locale -a 2>/dev/null | grep -qi "^$loc\.utf8$"; then
    sed -i "s/^# *\($loc.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$loc.UTF-8 UTF-8" /etc/locale.gen || echo "$loc.UTF-8 UTF-8" >> /etc/locale.gen
    missing_locale=1
  fi
done
[ -z "$missing_locale" ] || locale-gen >/dev/null

# minizip is not packaged for mingw: take its sources from Debian's zlib source package,
# through a private sources list so that the machine's apt configuration stays as it is.
src="$cache/minizip-src"
if [ ! -f "$src/unzip.c" ]; then
  apt_dir="$cache/apt"
  mkdir -p "$apt_dir/lists/partial" "$cache/zlib-source"
  suite=$(sed -n 's/^Suites: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)
  uri=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)
  key=$(sed -n 's/^Signed-By: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)
  : "${suite:=bookworm}" "${uri:=http://deb.debian.org/debian}" "${key:=/usr/share/keyrings/debian-archive-keyring.gpg}"
  cat > "$apt_dir/src.sources" <<SRC
Types: deb-src
URIs: $uri
Suites: $suite
Components: main
Signed-By: $key
SRC
  opts=(-o Dir::Etc::SourceList="$apt_dir/src.sources" -o Dir::Etc::SourceParts=/dev/null
        -o Dir::State::Lists="$apt_dir/lists")
  apt-get "${opts[@]}" update -qq
  (cd "$cache/zlib-source" && apt-get "${opts[@]}" source --download-only -qq zlib)
  orig=$(ls "$cache"/zlib-source/zlib_*.orig.tar.* | head -n1)
  tmp=$(mktemp -d)
  tar -xf "$orig" -C "$tmp"
  rm -rf "$src"; mkdir -p "$src"
  cp "$tmp"/*/contrib/minizip/{unzip.c,unzip.h,ioapi.c,ioapi.h,crypt.h} "$src"/
  rm -rf "$tmp"
fi
echo "dependencies ready"
