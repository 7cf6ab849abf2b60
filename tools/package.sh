#!/usr/bin/env bash
# Checks the desktop entry and the AppStream metainfo, installs into a staging folder
# with `cmake --install` and checks what lands there, and builds the .deb with CPack
# (the `package` preset, in build/package).
#
#   bash tools/package.sh             # build and check the package
#   bash tools/package.sh --install   # also install it on this machine with apt-get, run
#                                     # the installed program through the end-to-end
#                                     # check under Xvfb, and remove it again
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh

install_it=no
case "${1-}" in
--install) install_it=yes ;;
"") ;;
*) echo "usage: $0 [--install]" >&2; exit 2 ;;
esac

ardelume_install "${ARDELUME_BUILD_PACKAGES[@]}" "${ARDELUME_PACKAGE_PACKAGES[@]}"
[ "$install_it" = no ] || ardelume_install "${ARDELUME_TEST_PACKAGES[@]}"

id=io.github.ardelume.Ardelume
fail() { echo "package: $*" >&2; exit 1; }

echo "package: checking the desktop entry and the metainfo"
desktop-file-validate "packaging/$id.desktop"
appstreamcli validate --no-net "packaging/$id.metainfo.xml"

cmake --preset package
cmake --build --preset package

# What `cmake --install` must put under the prefix, relative to it.
expected=(
    bin/ardelume
    share/applications/$id.desktop
    share/metainfo/$id.metainfo.xml
    share/icons/hicolor/scalable/apps/$id.svg
)
for size in 16 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done

stage=build/package/stage
rm -rf "$stage"
cmake --install build/package --prefix "$stage/usr"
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
desktop-file-validate "$stage/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$stage/usr/share/metainfo/$id.metainfo.xml"
echo "package: cmake --install installs the ${#expected[@]} expected files"

rm -f build/package/ardelume_*.deb
cpack --preset package
deb=$(echo build/package/ardelume_*.deb)
[ -f "$deb" ] || fail "CPack made no .deb"
depends=$(dpkg-deb --field "$deb" Depends)
echo "package: $deb, Depends: $depends"
# Depends must come from the libraries the program links, Qt's widgets among them.
for lib in libc6 libstdc++6 libqt6core6 libqt6widgets6; do
    tr ',' '\n' <<<"$depends" | awk '{print $1}' | grep -Fqx "$lib" || fail "Depends lacks $lib"
done
listed=$(dpkg-deb --contents "$deb" | awk '{print $6}' | grep -v '/$' | sed 's|^\./usr/||' | sort)
[ "$listed" = "$wanted" ] || fail "the .deb holds other files than expected:
$(diff <(echo "$wanted") <(echo "$listed"))"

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
    build/package/e2e
remove
trap - EXIT
[ ! -e /usr/bin/ardelume ] || fail "removing the package left /usr/bin/ardelume behind"
echo "package: installed, ran end to end and removed again"
