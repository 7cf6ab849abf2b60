#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the desktop entries and the AppStream metainfo, installs into a staging folder
# with `cmake --install` and checks what lands there and that uninstalling takes it all
# away again, builds the .deb with CPack (the `package` preset, in build/package) with
# Debian's hardening flags, checks them with hardening-check, has lintian judge the
# package, and builds it once more from scratch to check that the bytes are the same.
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

# Debian's build flags for the package's machine, all of its hardening included (-z now as
# well); their file prefix map keeps this folder's path out of the program.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
buildflags() { DEB_HOST_ARCH=$arch dpkg-buildflags --get "$1"; }
cxxflags="$(buildflags CPPFLAGS) $(buildflags CXXFLAGS)"
ldflags=$(buildflags LDFLAGS)
# The package's times are the last commit's, so that two builds of it give the same bytes.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) ||
        { echo "package: not a git checkout; set SOURCE_DATE_EPOCH" >&2; exit 1; }
fi
export SOURCE_DATE_EPOCH
# The build folder's path is mapped to one name too, so that a build elsewhere gives the
# same debugging data, and with it the same build id.
configure() {
    cmake --preset "$preset" -B "$1" -DCMAKE_CXX_FLAGS="$cxxflags -ffile-prefix-map=$PWD/$1=./build" \
        -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
        -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags"
}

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
    # appstream-util's checks too, those that need no network (its strict ones want
    # translations, which there are none of).
    said=$(appstream-util validate --nonet "$1" 2>&1) || fail "appstream-util rejects $1: $said"
}

# What a build made under another commit's time (Qt's resource compiler dates the files it
# embeds from it) would survive an incremental build, so such a build starts afresh.
[ "$(cat "$build/source_date_epoch" 2>/dev/null)" = "$SOURCE_DATE_EPOCH" ] || rm -rf "$build"
configure "$build"
echo "$SOURCE_DATE_EPOCH" >"$build/source_date_epoch"
cmake --build --preset "$preset"

echo "package: checking the desktop entries and the metainfo"
check_desktop_entry "packaging/$id.desktop"
check_desktop_entry packaging/screensavers/ardelume.desktop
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
    "share/applications/$id.desktop"
    share/applications/screensavers/ardelume.desktop
    "share/metainfo/$id.metainfo.xml"
    "share/icons/hicolor/scalable/apps/$id.svg"
    share/man/man1/ardelume.1.gz
    share/doc/ardelume/copyright
    share/doc/ardelume/changelog.gz
    share/xscreensaver/config/ardelume.xml
)
for size in 16 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
# The plugins for Qt's Wayland client, in the program's own plugin folder: the dialog frame,
# and for Qt 6.4, which needs them to draw it without EGL, shared-memory buffers.
plugins=lib/$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)/ardelume/plugins
expected+=("$plugins/wayland-decoration-client/libardelume-dialog.so")
wayland_qt=$(dpkg-query -W -f='${Version}' "libqt6waylandclient6:$arch")
case "$wayland_qt" in
6.4.*) expected+=("$plugins/wayland-graphics-integration-client/libardelume-shm.so") ;;
esac

# Absolute, as install_manifest.txt then names the files wherever uninstalling runs.
stage=$PWD/$build/stage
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
check_desktop_entry "$stage/usr/share/applications/screensavers/ardelume.desktop"
check_metainfo "$stage/usr/share/metainfo/$id.metainfo.xml"
echo "package: cmake --install installs the ${#expected[@]} expected files"

# Uninstalling takes away what installing made: every folder of the fresh install is noted,
# and the staging prefix is left empty.
while read -r folder; do
    grep -Fqx "$folder" "$build/install_folders.txt" ||
        fail "installing made $folder but did not note it (packaging/InstallFolders.cmake)"
done < <(find "$stage/usr" -mindepth 1 -type d)
cmake -P "$build/uninstall.cmake"
left=$(find "$stage/usr" -mindepth 1)
[ -z "$left" ] || fail "uninstalling left behind: $left"
# In a prefix that held some of those folders before, with files of their own or none, it is
# left as it was.
before=$PWD/$build/uninstall-test/usr
rm -rf "$before"
mkdir -p "$before/share/applications" "$before/share/man/man1" "$before/bin"
touch "$before/share/man/man1/other.1"
tree() { (cd "$before" && find . | sort); }
was=$(tree)
cmake --install "$build" --prefix "$before" >/dev/null
cmake -P "$build/uninstall.cmake"
[ "$(tree)" = "$was" ] || fail "uninstalling did not leave the prefix as it was:
$(diff <(echo "$was") <(tree))"
echo "package: uninstalling removes every file and folder that installing made, and no other"

rm -f "$build"/ardelume_*.deb
cpack --preset "$preset"
deb=$(echo "$build"/ardelume_*_"$arch".deb)
[ -f "$deb" ] || fail "CPack made no .deb for $arch"

# The program and its plugins carry Debian's hardening, and no .comment section.
unpacked=$build/unpacked
rm -rf "$unpacked"
dpkg-deb -x "$deb" "$unpacked"
elves=("$unpacked/usr/bin/ardelume" "$unpacked/usr/$plugins"/*/*.so)
# Control flow protection marks a program only where every object linked into it carries the
# mark, and the C library's start files of this system may carry none (Debian 12's do not):
# then no program built here can have it, and hardening-check is told so.
checks=()
start_files=$("$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)-g++" -print-file-name=Scrt1.o)
if ! readelf --notes "$start_files" | grep -Eq 'feature: .*(IBT|BTI)'; then
    echo "package: $start_files has no control flow protection mark, so the program cannot have one"
    checks+=(--nocfprotection)
fi
# Debian 13's hardening-check also asks for branch protection (BTI and PAC), which only 64-bit
# ARM has, on every architecture; on ARM it needs the start files' BTI mark, as above.
if grep -Fq nobranchprotection "$(command -v hardening-check)" &&
    { [ "$arch" != arm64 ] || [[ " ${checks[*]} " == *" --nocfprotection "* ]]; }; then
    echo "package: no branch protection (BTI and PAC) for $arch here, and hardening-check is told so"
    checks+=(--nobranchprotection)
fi
for elf in "${elves[@]}"; do
    said=$(hardening-check "${checks[@]}" "$elf") && { echo "$said"; continue; }
    # A library with no function that holds an array has nothing for the stack protector to
    # guard, and hardening-check cannot tell that from a build without it. There, the
    # unstripped library of the build tree must show that every unit of ours was compiled
    # with the protector, and every other check must pass.
    { grep -Fq 'Stack protected: no' <<<"$said" && [[ $elf == *.so ]]; } || fail "hardening-check: $said"
    twin=$(find "$build" -path "$unpacked" -prune -o -path "$build/_CPack_Packages" -prune -o \
        -name "$(basename "$elf")" -path '*/plugins/*' -print | grep -v "^$build/stage" | head -n1)
    producers=$(readelf --debug-dump=info "$twin" 2>/dev/null | grep -F DW_AT_producer | grep -F 'GNU C')
    { [ -n "$producers" ] && ! grep -Fv -- -fstack-protector-strong <<<"$producers" >/dev/null; } ||
        fail "hardening-check: $said (and $twin was not compiled with -fstack-protector-strong throughout)"
    said=$(hardening-check "${checks[@]}" --nostackprotector "$elf") || fail "hardening-check: $said"
    echo "$said"
    echo " (every unit compiled with -fstack-protector-strong, none with a function it guards)"
done
for elf in "${elves[@]}"; do
    ! readelf --section-headers --wide "$elf" | grep -Fq ' .comment ' || fail "${elf#"$unpacked"} keeps its .comment section"
done
[ "$(dpkg-deb --field "$deb" Architecture)" = "$arch" ] || fail "$deb is not labelled Architecture: $arch"
program=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/ardelume | file -b -)
[ -z "$machine" ] || grep -Fq "$machine" <<<"$program" || fail "the packaged program is not for $machine: $program"
echo "package: the packaged program: $program"
depends=$(dpkg-deb --field "$deb" Depends)
echo "package: $deb, Depends: $depends"
# Depends must come from the libraries the program links, Qt's widgets among them, and name
# the fonts that the window's layout is made for.
# Debian 13 names Qt's core library libqt6core6t64 (64-bit time).
for lib in libc6 'libstdc\+\+6' 'libqt6core6(t64)?' libqt6widgets6 fonts-liberation2; do
    tr ',' '\n' <<<"$depends" | awk '{print $1}' | grep -Eqx "$lib" || fail "Depends lacks $lib"
done
# The Wayland plugins hold for the one Qt they were built against: Depends names exactly that
# Qt base and that Qt Wayland client, through the ABI their packages provide (Debian 13) or,
# where a package provides none (Debian 12's libqt6waylandclient6), at its version.
qt=${wayland_qt%%-*}
pins=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//')
grep -Eqx "qt6-base-(private-)?abi \(= ${qt//./\\.}\)" <<<"$pins" || fail "Depends pins no Qt base $qt: $depends"
grep -Eqx "qt6-waylandclient-private-abi \(= ${qt//./\\.}\)|libqt6waylandclient6 \(= ${wayland_qt//./\\.}\)" <<<"$pins" ||
    fail "Depends pins no Qt Wayland client $wayland_qt: $depends"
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

# A second build from scratch, in another folder, gives the same bytes.
again=build/$preset-again
rm -rf "$again"
configure "$again" >/dev/null
cmake --build "$again" >/dev/null
(cd "$again" && cpack -G DEB >/dev/null)
again_deb=$(echo "$again"/ardelume_*_"$arch".deb)
sha256sum "$deb" "$again_deb" | sed 's/^/package: /'
cmp -s "$deb" "$again_deb" || fail "two builds of one commit differ: $deb and $again_deb:
$(diff <(dpkg-deb --contents "$deb") <(dpkg-deb --contents "$again_deb"))"
echo "package: two builds of commit $(git rev-parse --short HEAD 2>/dev/null) give the same bytes"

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
