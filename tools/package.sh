#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the desktop entry and the AppStream metainfo, installs into a staging folder
# with `cmake --install` and checks what lands there, builds the .deb with CPack (the
# `package` preset, in build/package) and has lintian judge it.
#
#   bash tools/package.sh             # build and check the package
#   bash tools/package.sh --install   # also install it on this machine with apt-get, run
#                                     # the installed program through the end-to-end
#                                     # check under Xvfb, and remove it again
#   bash tools/package.sh --arch arm64  # cross-build the package for 64-bit ARM
#                                     # (the `package-aarch64` preset, in build/package-aarch64)
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh

usage() { echo "usage: $0 [--install | --arch arm64]" >&2; exit 2; }
install_it=no
cross=
case "$*" in
"") ;;
--install) install_it=yes ;;
"--arch arm64") cross=arm64 ;;
*) usage ;;
esac

ardelume_install "${ARDELUME_BUILD_PACKAGES[@]}" "${ARDELUME_PACKAGE_PACKAGES[@]}"
[ "$install_it" = no ] || ardelume_install "${ARDELUME_TEST_PACKAGES[@]}"
if [ -n "$cross" ]; then
    ardelume_add_architecture "$cross"
    cross_packages="ARDELUME_CROSS_PACKAGES_${cross}[@]"
    ardelume_install "${!cross_packages}"
    preset=package-aarch64 arch=$cross
else
    preset=package arch=$(dpkg --print-architecture)
fi
# What `file` says of a program for that machine.
case "$arch" in
amd64) machine=x86-64 ;;
arm64) machine="ARM aarch64" ;;
*) machine= ;;
esac
build=build/$preset

id=io.github.ardelume.Ardelume
fail() { echo "package: $*" >&2; exit 1; }

# The desktop entry passes with nothing said, and the metainfo with nothing above a note
# (an info or a pedantic remark) even when checked pedantically.
check_desktop_entry() {
    local said
    said=$(desktop-file-validate "$1" 2>&1) || fail "desktop-file-validate rejects $1: $said"
    [ -z "$said" ] || fail "desktop-file-validate has remarks on $1: $said"
}
check_metainfo() {
    local said
    said=$(appstreamcli validate --no-net --pedantic "$1" 2>&1) || fail "appstreamcli rejects $1: $said"
    ! grep -Eq '^[EW]:' <<<"$said" || fail "appstreamcli warns about $1: $said"
}

cmake --preset "$preset"
cmake --build --preset "$preset"

echo "package: checking the desktop entry and the metainfo"
check_desktop_entry "packaging/$id.desktop"
check_metainfo "$build/packaging/$id.metainfo.xml"
# With a public address the metainfo also carries the screenshot; configuring is enough to
# write it.
cmake -S . -B build/package-url -G Ninja -DARDELUME_TESTS=OFF -DARDELUME_BENCH=OFF \
    -DARDELUME_PUBLIC_URL=https://example.org/ardelume >/dev/null
grep -Fq '<image type="source">https://example.org/ardelume/docs/screenshot.png</image>' \
    "build/package-url/packaging/$id.metainfo.xml" || fail "ARDELUME_PUBLIC_URL gives no screenshot"
check_metainfo "build/package-url/packaging/$id.metainfo.xml"

# What `cmake --install` must put under the prefix, relative to it.
expected=(
    bin/ardelume
    share/applications/$id.desktop
    share/metainfo/$id.metainfo.xml
    share/icons/hicolor/scalable/apps/$id.svg
    share/man/man1/ardelume.1.gz
    share/doc/ardelume/copyright
    share/doc/ardelume/changelog.gz
    share/xscreensaver/config/ardelume.xml
)
for size in 16 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
# The plugins for Qt's Wayland client, shared-memory buffers and the dialog frame, in the
# program's own plugin folder.
plugins=lib/$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)/ardelume/plugins
expected+=("$plugins/wayland-graphics-integration-client/libardelume-shm.so"
    "$plugins/wayland-decoration-client/libardelume-dialog.so")

stage=$build/stage
rm -rf "$stage"
cmake --install "$build" --prefix "$stage/usr"
for f in "${expected[@]}"; do
    [ -f "$stage/usr/$f" ] || fail "cmake --install did not install $f"
done
[ -x "$stage/usr/bin/ardelume" ] || fail "the installed program is not executable"
actual=$(cd "$stage/usr" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$actual" = "$wanted" ] || fail "cmake --install installed other files than expected:
$(diff <(echo "$wanted") <(echo "$actual"))"
for size in 16 32 48 64 128 256; do
    file "$stage/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" | grep -q "PNG image data, $size x $size" ||
        fail "the ${size}x${size} icon is not a ${size}x${size} PNG"
done
check_desktop_entry "$stage/usr/share/applications/$id.desktop"
check_metainfo "$stage/usr/share/metainfo/$id.metainfo.xml"
echo "package: cmake --install installs the ${#expected[@]} expected files"

rm -f "$build"/ardelume_*.deb
cpack --preset "$preset"
deb=$(echo "$build"/ardelume_*_"$arch".deb)
[ -f "$deb" ] || fail "CPack made no .deb for $arch"
[ "$(dpkg-deb --field "$deb" Architecture)" = "$arch" ] || fail "$deb is not labelled Architecture: $arch"
program=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/ardelume | file -b -)
[ -z "$machine" ] || grep -Fq "$machine" <<<"$program" || fail "the packaged program is not for $machine: $program"
echo "package: the packaged program: $program"
depends=$(dpkg-deb --field "$deb" Depends)
echo "package: $deb, Depends: $depends"
# Depends must come from the libraries the program links, Qt's widgets among them, and name
# the fonts that the window's layout is made for.
for lib in libc6 libstdc++6 libqt6core6 libqt6widgets6 fonts-liberation2; do
    tr ',' '\n' <<<"$depends" | awk '{print $1}' | grep -Fqx "$lib" || fail "Depends lacks $lib"
done
# xscreensaver stays a companion: suggested, never depended on.
tr ',' '\n' <<<"$(dpkg-deb --field "$deb" Suggests)" | awk '{print $1}' | grep -Fqx xscreensaver ||
    fail "Suggests lacks xscreensaver"
! tr ',' '\n' <<<"$depends" | awk '{print $1}' | grep -Fqx xscreensaver || fail "Depends names xscreensaver"
recommends=$(dpkg-deb --field "$deb" Recommends)
[ "$recommends" = qt6-wayland ] || fail "Recommends is \"$recommends\", not qt6-wayland"
listed=$(dpkg-deb --contents "$deb" | awk '{print $6}' | grep -v '/$' | sed 's|^\./usr/||' | sort)
[ "$listed" = "$wanted" ] || fail "the .deb holds other files than expected:
$(diff <(echo "$wanted") <(echo "$listed"))"

# Lintian judges the package as Debian's archive would. Its errors and warnings fail the
# build. It needs no override: nothing it says about this package is wrong.
echo "package: lintian $deb"
lintian --fail-on error,warning --display-info "$deb" ||
    fail "lintian finds fault with $deb"
echo "package: lintian reports no error and no warning"

[ "$install_it" = yes ] || exit 0

# The end-to-end check needs its screenshot judge from the test build.
if [ ! -x build/test/tests/e2e/screen_check ]; then
    ardelume_install "${ARDELUME_TEST_PACKAGES[@]}"
    cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build build/test --target screen_check
fi

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "package: installing $deb"
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --reinstall "./$deb"
remove() { DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get remove -y -q ardelume >/dev/null; }
trap remove EXIT
[ "$(command -v ardelume)" = /usr/bin/ardelume ] || fail "ardelume is not on the PATH after installing"
for f in "${expected[@]}"; do
    [ -f "/usr/$f" ] || fail "the installed package lacks /usr/$f"
done
QT_QPA_PLATFORM=xcb bash tests/e2e/run_e2e.sh /usr/bin/ardelume build/test/tests/e2e/screen_check \
    "$build"/e2e
# On Wayland the installed program finds its installed buffer plugin, or loads EGL and fails.
bash tests/e2e/run_e2e_wayland.sh /usr/bin/ardelume build/test/tests/e2e/screen_check "$build"/e2e
remove
trap - EXIT
[ ! -e /usr/bin/ardelume ] || fail "removing the package left /usr/bin/ardelume behind"
echo "package: installed, ran end to end and removed again"
