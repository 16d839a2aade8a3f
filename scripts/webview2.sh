#!/usr/bin/env bash
# The WebView2 SDK for the Windows build: restored from NuGet by the .NET SDK into
# the build folder (nothing of it is committed), then made usable by mingw-w64.
# Usage: scripts/webview2.sh DOSSIER
# Writes DOSSIER/include (the SDK's headers) and DOSSIER/libWebView2LoaderStatic.a.
set -euo pipefail
VERSION=1.0.2903.40
dest=$1
pret="$dest/.pret-$VERSION"
[ -f "$pret" ] && exit 0
command -v dotnet >/dev/null || { echo "Le SDK .NET (dotnet) est requis pour restaurer le SDK WebView2." >&2; exit 1; }
mkdir -p "$dest/restauration" "$dest/include"
# A restore-only project on the SDK's own target framework, so that nothing but
# the WebView2 package is fetched.
majeure=$(dotnet --version | cut -d. -f1)
cat > "$dest/restauration/webview2.csproj" <<PROJET
<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup><TargetFramework>net$majeure.0</TargetFramework></PropertyGroup>
  <ItemGroup><PackageReference Include="Microsoft.Web.WebView2" Version="$VERSION" /></ItemGroup>
</Project>
PROJET
DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 \
  dotnet restore "$dest/restauration/webview2.csproj" --packages "$dest/paquets" >/dev/null
natif="$dest/paquets/microsoft.web.webview2/$VERSION/build/native"
cp "$natif/include/WebView2.h" "$natif/include/WebView2EnvironmentOptions.h" "$dest/include/"
# The SDK names the header as Windows spells it; mingw-w64 ships it in lower case.
echo '#include <eventtoken.h>' > "$dest/include/EventToken.h"

# Microsoft's static loader is built by MSVC. It defines the interface identifiers
# that WebView2.h also defines in every file that includes it; the loader's own
# copies are renamed so that the two never meet at link time.
objets="$dest/chargeur"
rm -rf "$objets" && mkdir -p "$objets"
lib="$natif/x64/WebView2LoaderStatic.lib"
x86_64-w64-mingw32-nm "$lib" 2>/dev/null \
  | awk '$2 ~ /^[RDB]$/ && $3 ~ /^IID_/ { print $3 " webview2Chargeur_" $3 }' | sort -u > "$objets/renommes.txt"
for membre in $(x86_64-w64-mingw32-ar t "$lib"); do
  nom=$(basename "$membre")
  x86_64-w64-mingw32-ar p -P "$lib" "$membre" > "$objets/$nom"
  x86_64-w64-mingw32-objcopy --redefine-syms="$objets/renommes.txt" "$objets/$nom"
done
rm -f "$dest/libWebView2LoaderStatic.a"
x86_64-w64-mingw32-ar rcs "$dest/libWebView2LoaderStatic.a" "$objets"/*.obj
touch "$pret"
