#!/usr/bin/env bash
# The Debian package as ./build.sh package makes it: built from this checkout in a
# build folder of its own, its dependencies worked out from the libraries, no
# maintainer scripts, the update check left out, and the programs unpacked from it
# (dpkg-deb -x) running.
#   test_package.sh SOURCE_DIR WORK_DIR
set -euo pipefail
SRC=$1
WORK=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

export CCACHE_BASEDIR=$SRC CCACHE_NOHASHDIR=1
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$SRC" -B "$WORK" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_INSTALL_PREFIX=/usr -DOHMBRIDGE_UPDATE_CHECK=OFF -DOHM_PACKAGE_ONLY=ON >/dev/null
cmake --build "$WORK" >/dev/null
rm -rf "$WORK/package"
(cd "$WORK" && cpack -G DEB >/dev/null)
debs=("$WORK"/package/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single package: ${debs[*]}"
DEB=${debs[0]}

depends=$(dpkg-deb -f "$DEB" Depends)
for lib in libqt6widgets6 libc6 libpulse0 libcanberra0 libpng16-16; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
! grep -q libcurl <<<"$depends" || fail "the update check's libcurl in a distribution package: $depends"
[ "$(dpkg-deb -f "$DEB" Package)" = ohmbridge ] || fail "package name"
! dpkg-deb -f "$DEB" Description | grep -q ';' || fail "description: $(dpkg-deb -f "$DEB" Description)"

T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
dpkg-deb -e "$DEB" "$T/control"
scripts=$(ls "$T/control" | grep -vx -e control -e md5sums || true)
[ -z "$scripts" ] || fail "maintainer scripts: $scripts"

dpkg-deb -x "$DEB" "$T/root"
U=$T/root/usr
for f in bin/ohmbridge bin/ohmcalc share/Ohmbridge/Graphics/Circuitry.png share/applications/com.torvek.Ohmbridge.desktop \
         share/metainfo/com.torvek.Ohmbridge.metainfo.xml share/man/man1/ohmcalc.1 share/doc/ohmbridge/copyright \
         share/icons/hicolor/48x48/apps/com.torvek.Ohmbridge.png share/bash-completion/completions/ohmcalc; do
  [ -f "$U/$f" ] || fail "not in the package: /usr/$f"
done
[ "$(ls "$T/root")" = usr ] || fail "files outside /usr: $(ls "$T/root")"
grep -qx "Exec=/usr/bin/ohmbridge" "$U/share/applications/com.torvek.Ohmbridge.desktop" || fail "Exec line"
desktop-file-validate "$U/share/applications/com.torvek.Ohmbridge.desktop" || fail "desktop entry"
! readelf -d "$U/bin/ohmbridge" | grep -q libcurl || fail "ohmbridge links libcurl"
! readelf -S "$U/bin/ohmbridge" | grep -q '\.debug_info' || fail "not stripped"

"$U/bin/ohmcalc" --version | grep -q ohmcalc || fail "unpacked ohmcalc --version"
"$U/bin/ohmcalc" --u1 12 --u2 3.3 | grep -q '^Accepted variants: [1-9]' || fail "unpacked ohmcalc"
env -u DISPLAY "$U/bin/ohmbridge" --version | grep -q '^Ohmbridge [0-9]' || fail "unpacked ohmbridge --version"
env -u DISPLAY "$U/bin/ohmbridge" --help | grep -q '^Usage: ohmbridge' || fail "unpacked ohmbridge --help"
echo "package OK: $(basename "$DEB")"
