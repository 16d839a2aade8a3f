#!/usr/bin/env bash
# cpp-httplib as one header, from Debian's source package of the same version as
# libcpp-httplib-dev. Debian's binary package is built with compression on, which
# the page server must not do, and has no Windows build; the header compiles for
# both platforms with exactly the options we choose.
# Usage: scripts/httplib.sh DOSSIER   (writes DOSSIER/httplib.h)
set -euo pipefail
VERSION=0.11.4+ds-1+deb12u1
SHA256=c324a892f254f3ff2cef7d927757c3afd2150e59792e008689f071b7a078d954
dest=$1
if [ -f "$dest/httplib.h" ] && echo "$SHA256  $dest/httplib.h" | sha256sum -c --quiet 2>/dev/null; then
  exit 0
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The machine's own Debian sources, read as source lists; a private state folder
# keeps the system's package lists untouched.
mkdir -p "$tmp/listes/partial" "$tmp/cache/archives/partial" "$tmp/parts"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" > "$tmp/parts/$(basename "$f")"
done
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > "$tmp/parts/principal.list"
fi
apt_src=(-o APT::Sandbox::User=root -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$tmp/parts"
         -o "Dir::State::Lists=$tmp/listes" -o "Dir::Cache=$tmp/cache")
apt-get "${apt_src[@]}" update -qq >/dev/null
(cd "$tmp" && apt-get "${apt_src[@]}" source --download-only -qq "cpp-httplib=$VERSION" >/dev/null 2>&1)
tar -xJf "$tmp"/cpp-httplib_*.orig.tar.xz -C "$tmp" --wildcards '*/httplib.h'
mkdir -p "$dest"
cp "$tmp"/*/httplib.h "$dest/httplib.h"
echo "$SHA256  $dest/httplib.h" | sha256sum -c --quiet
