#!/usr/bin/env bash
# The Debian package made by cpack from a built tree: the desktop file and the
# metainfo are valid, the package holds what it should, lintian finds no
# error, and both programs run from the unpacked package.
# Usage: check_package.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/kalkulo-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(find "$work/out" -maxdepth 1 -name '*.deb')
[ "$(basename "$deb")" = "kalkulo_${version}_$(dpkg --print-architecture).deb" ] || { echo "unexpected package: $deb"; exit 1; }

echo "== contents"
dpkg-deb -c "$deb" | tee "$work/contents"
for path in usr/bin/kalkulo usr/bin/kalkulo-tool usr/share/applications/kalkulo.desktop \
    usr/share/metainfo/example.veluna.kalkulo.metainfo.xml \
    usr/share/icons/hicolor/16x16/apps/kalkulo.png usr/share/icons/hicolor/24x24/apps/kalkulo.png \
    usr/share/icons/hicolor/32x32/apps/kalkulo.png usr/share/icons/hicolor/48x48/apps/kalkulo.png \
    usr/share/icons/hicolor/256x256/apps/kalkulo.png usr/share/icons/hicolor/scalable/apps/kalkulo.svg \
    usr/share/man/man1/kalkulo.1.gz usr/share/man/man1/kalkulo-tool.1.gz \
    usr/share/doc/kalkulo/copyright usr/share/doc/kalkulo/changelog.gz; do
  grep -q " \./$path\$" "$work/contents" || { echo "missing from the package: /$path"; exit 1; }
done
echo "== control"
dpkg-deb -f "$deb" Package Version Depends
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || { echo "Depends lacks the Qt libraries"; exit 1; }
dpkg-deb -f "$deb" Depends | grep -qw ca-certificates || { echo "Depends lacks ca-certificates"; exit 1; }
# libcurl is linked, so shlibdeps names it, with the version the build needs.
dpkg-deb -f "$deb" Depends | grep -Eq 'libcurl4 \(>= [0-9.]+\)' || { echo "Depends lacks libcurl4 from shlibdeps"; exit 1; }
[ "$(dpkg-deb -f "$deb" Depends | grep -o 'libcurl4' | wc -l)" = 1 ] || { echo "Depends names libcurl4 twice"; exit 1; }

root=$work/root
dpkg-deb -x "$deb" "$root"
echo "== desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/kalkulo.desktop"
echo "== appstreamcli validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/example.veluna.kalkulo.metainfo.xml"
echo "== manual pages"
for page in kalkulo kalkulo-tool; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$page.1: $warnings"; exit 1; }
done

for program in kalkulo kalkulo-tool; do
  ! readelf -S "$root/usr/bin/$program" | grep -q '\.comment' || { echo "$program has a .comment section"; exit 1; }
done

echo "== the programs from the unpacked package"
out=$("$root/usr/bin/kalkulo-tool" --version)
[ "$out" = "kalkulo-tool $version" ] || { echo "kalkulo-tool --version: '$out'"; exit 1; }
out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$root/usr/bin/kalkulo" --version)
[ "$out" = "kalkulo $version" ] || { echo "kalkulo --version: '$out'"; exit 1; }
echo "$out"

echo "== lintian"
status=0
lintian --fail-on error "$deb" >"$work/lintian" 2>&1 || status=$?
grep -v "root privileges is not recommended" "$work/lintian" || true
[ "$status" = 0 ] || { echo "lintian reports errors"; exit 1; }
echo "package ok: $(basename "$deb")"
