#!/usr/bin/env bash
# Installs what one make target needs on a Debian machine, by group:
#   run    the build (make build, make run)
#   lint   the static checks: ESLint (npm), clang-format, shellcheck, and the
#          GTK and WebKit headers that the C helpers are checked against
#   ecran  the build, and a virtual display with Chromium and the X tools
#          (make bench, make film, make captures)
#   test   everything, the Windows toolchain included (make test, make windows)
# Idempotent: a second call only checks, so every make target can call it.
set -euo pipefail
cd "$(dirname "$0")/.."

quoi=${1:-run}

construction=(g++ cmake make pkg-config xz-utils nlohmann-json3-dev
              libgtk-3-dev libwebkit2gtk-4.1-dev xdg-utils fonttools python3-brotli)
ecran=(chromium xvfb xauth xdotool x11-utils sqlite3 ffmpeg imagemagick libxtst-dev libxdamage-dev)
case "$quoi" in
  run) paquets=("${construction[@]}") ;;
  lint) paquets=(gcc pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev clang-format shellcheck) ;;
  ecran) paquets=("${construction[@]}" "${ecran[@]}") ;;
  test) paquets=("${construction[@]}" "${ecran[@]}" libgtest-dev googletest g++-mingw-w64-x86-64
                 wine wine64 clang-format shellcheck nsis dpkg-dev lintian desktop-file-utils
                 libreoffice-writer-nogui libreoffice-calc-nogui) ;;
  *) echo "Usage : scripts/installer.sh [run|lint|ecran|test]" >&2; exit 2 ;;
esac
command -v node >/dev/null 2>&1 || paquets+=(nodejs npm)

manquants=()
for p in "${paquets[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
done
if [ ${#manquants[@]} -gt 0 ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "Paquets manquants (installez-les en root) : ${manquants[*]}" >&2
    exit 1
  fi
  echo "apt-get install ${manquants[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${manquants[@]}" >/dev/null
fi

# The Windows build restores the WebView2 SDK from NuGet with the .NET SDK, which
# Debian does not package: it must already be on the machine.
if [ "$quoi" = test ] && ! command -v dotnet >/dev/null 2>&1; then
  echo "Le SDK .NET (commande dotnet) est requis pour la version Windows : installez-le." >&2
  exit 1
fi

# npm ci only when the lock file changed since the last install.
if [ ! -f node_modules/.package-lock.json ] || ! cmp -s package-lock.json node_modules/.installe-depuis 2>/dev/null; then
  npm ci --no-audit --no-fund
  cp package-lock.json node_modules/.installe-depuis
fi
