#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# shellcheck disable=SC2034 # the package lists are read by the scripts that source this
# Installs the Debian packages that building, running and testing Ardelume need, and
# only those that are missing. Sourced by the other scripts; nothing is downloaded
# beyond Debian's own packages.
set -euo pipefail

# A package named with a trailing "?" is installed only where the release has it (apt knows
# it, or knows it once its lists are fetched for the others).
ardelume_install() {
    local missing=() maybe=() p
    for p in "$@"; do
        [[ $p != *'?:'* ]] || p="${p/\?:/:}?" # "name?:arm64", as the cross list below makes it
        dpkg-query -W -f='${Status}' "${p%\?}" 2>/dev/null | grep -q 'install ok installed' && continue
        if [ "$p" = "${p%\?}" ]; then
            missing+=("$p")
        elif apt-cache show "${p%\?}" >/dev/null 2>&1; then
            missing+=("${p%\?}")
        else
            maybe+=("${p%\?}")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
    for p in ${maybe[@]+"${maybe[@]}"}; do
        ! apt-cache show "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    echo "Installing: ${missing[*]}" >&2
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
}

# What building and running the program needs. Liberation Sans has the metrics of the
# window's Arial, so that its texts fit their boxes. The paint box talks to the X server's
# shared memory and RENDER extensions itself (libxcb-shm, libxcb-render), on a connection of
# its own to the display whose name Xlib gives (libx11), found through pkg-config. Qt's
# Wayland client library is what the program's plugins for Wayland are built against; its
# CMake package also wants Qt's own Wayland plugins present (qt6-wayland). On Wayland the
# paint box talks to the compositor itself (libwayland-dev), on the connection that Qt's
# platform interface hands out (qt6-base-private-dev). From Qt 6.8 on (Debian 13) the Wayland
# plugins are built against Qt's own private Wayland headers, which Debian 12 has in no
# package (qt6-wayland-private-dev).
# The libraries, which a cross build needs in the target's architecture as well, are listed
# apart.
ARDELUME_BUILD_LIBRARIES=(qt6-base-dev libxcb1-dev libxcb-shm0-dev libxcb-render0-dev libx11-dev
    qt6-wayland-dev qt6-wayland qt6-base-private-dev libwayland-dev "qt6-wayland-private-dev?")
ARDELUME_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config fonts-liberation2 "${ARDELUME_BUILD_LIBRARIES[@]}")
# What the tests and benchmarks need on top: an X server, a Wayland compositor with Qt's
# Wayland platform and with Xwayland, DejaVu, the fonts that the captions are also tried with alone,
# xscreensaver, which hosts the program as a hack, and procps for pgrep.
ARDELUME_TEST_PACKAGES=(libgtest-dev libbenchmark-dev xvfb xauth xdotool x11-utils python3 weston qt6-wayland
    xwayland fonts-dejavu-core xscreensaver procps)
# openbox, a window manager that honours a window's asked-for position to the pixel, for the
# placement tests under a real window manager.
ARDELUME_TEST_PACKAGES+=(openbox)
# xtrace, which logs the X requests that the program sends, for the end-to-end test's check
# of the way its ticks go to the window.
ARDELUME_TEST_PACKAGES+=(xtrace)
# libxcb's X-Resource binding, by which the hack's test asks the X server whether it holds
# shared memory for the program.
ARDELUME_TEST_PACKAGES+=(libxcb-res0-dev)
# The desktops that the end-to-end tests drive the program on (tests/e2e/on_desktop.sh): mutter,
# kwin_wayland with its Breeze frame, sway, xfwm4, openbox and metacity, and dbus-run-session
# for those that want a session bus. Only the tests need them.
ARDELUME_TEST_PACKAGES+=(mutter kwin-wayland kwin-style-breeze sway xfwm4 metacity dbus-daemon)
# dbus-launch, which libdbus runs to start a session bus for an X display that has none: the
# hostile-environment test checks that the program leaves none behind.
ARDELUME_TEST_PACKAGES+=(dbus-x11)
# gdb, which stops the program where Qt takes its X connection's set-up, for the test that
# kills the X server at that moment.
ARDELUME_TEST_PACKAGES+=(gdb)
# passwd for useradd: the hack's test runs xscreensaver as a user of its own, and a minimal
# root (mmdebstrap --variant=apt) has no useradd.
ARDELUME_TEST_PACKAGES+=(passwd)
# What re-rendering the PNGs of the icon and the Close glyph from their SVGs needs
# (packaging/icons/render.sh, window/glyphs/render.sh); the PNGs are committed, so nothing
# else needs it.
ARDELUME_ICON_PACKAGES=(librsvg2-bin)
# What tools/lint.sh checks the sources with: shellcheck for the shell scripts, and
# clang-format for the C++ (version 14, Debian 12's: another version lays some lines out
# otherwise, so the format is that of one version).
ARDELUME_LINT_PACKAGES=(shellcheck clang-format-14)
# What checking the desktop entry and metainfo, building the .deb and judging it with
# lintian need.
ARDELUME_PACKAGE_PACKAGES=(desktop-file-utils appstream dpkg-dev file lintian)
# hardening-check (in devscripts) and appstream-util's checks of the metainfo.
ARDELUME_PACKAGE_PACKAGES+=(devscripts appstream-util binutils)
# What building for 64-bit ARM and testing it under emulation need on top of the build
# packages (tools/cross-test.sh, tools/package.sh --arch arm64): Debian's cross compiler,
# qemu's user-mode emulator, and the target's own build libraries through multiarch, beside the
# build machine's (pkgconf:arm64 brings aarch64-linux-gnu-pkg-config). The target's
# libraries must be of the same version as the build machine's, so apt-get may upgrade a
# few of the latter to the current point release. DejaVu is for the window tests, one of
# which has it as the only fonts.
ARDELUME_CROSS_PACKAGES_arm64=(g++-aarch64-linux-gnu qemu-user dpkg-dev file pkgconf:arm64
    "${ARDELUME_BUILD_LIBRARIES[@]/%/:arm64}" libgtest-dev:arm64 libbenchmark-dev:arm64 libxcb-res0-dev:arm64
    fonts-dejavu-core)

# Lets apt-get install packages of another architecture (Debian's name: arm64).
ardelume_add_architecture() {
    dpkg --print-foreign-architectures | grep -Fqx "$1" && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Adding the package architecture $1" >&2
    "${sudo[@]}" dpkg --add-architecture "$1"
}
