#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks present/wayland/plugins/QtWaylandClient64.h, the declarations of Qt 6.4's private Wayland
# client classes that the plugins are built against, against Qt's own headers, which Debian
# ships for Qt 6.4 in its source package only. Fetches the source package of the installed
# Qt Wayland client with `apt-get source` (through a deb-src list of its own, into
# build/wayland-layout, kept for the next run), then compiles each plugin twice, against the
# declarations and against Qt's headers, and compares:
#   - the class layouts and virtual tables that `g++ -fdump-lang-class` writes, for the
#     plugins' own classes (every virtual slot, the ones Qt calls in them among them) and for
#     the Qt classes they derive from (size and alignment);
#   - the symbols that each object needs from Qt's libraries (`nm -u`), which name every
#     function with its parameters;
#   - the interface ids that the plugins are made under.
# Where the installed Qt Wayland client is not 6.4, the plugins are built against Qt's own
# headers and there is nothing to check.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
ardelume_install "${ARDELUME_BUILD_PACKAGES[@]}" dpkg-dev binutils

fail() { echo "wayland-layout: $*" >&2; exit 1; }
library=libqt6waylandclient6:$(dpkg --print-architecture)
version=$(dpkg-query -W -f='${Version}' "$library")
case "$version" in
6.4.*) ;;
*) echo "wayland-layout: Qt Wayland client $version is built against its own headers: nothing to check"; exit 0 ;;
esac
source_package=$(dpkg-query -W -f='${source:Package}' "$library")
work=$PWD/build/wayland-layout
source=$work/$source_package-$version
if [ ! -d "$source" ]; then
    apt=$work/apt
    rm -rf "$apt" && mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$work/download"
    # The source packages of the archives that this machine's apt takes its binaries from.
    # shellcheck disable=SC2016 # apt's own fields, not the shell's
    apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' 2>/dev/null | sort -u |
        awk '{ print "deb-src", $1, $2, "main" }' >"$apt/sources.list"
    [ -s "$apt/sources.list" ] || { echo "wayland-layout: this machine's apt names no archive" >&2; exit 1; }
    options=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
        -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt" -o Debug::NoDropPrivs=true)
    apt-get "${options[@]}" update -q
    (cd "$work/download" && apt-get "${options[@]}" source --download-only "$source_package=$version")
    dpkg-source -x "$work/download/${source_package}_${version#*:}.dsc" "$source.new"
    mv "$source.new" "$source"
fi

# Qt's own headers where the plugins include them from, beside the installed public ones.
client=$source/src/client
mkdir -p "$work/include/QtWaylandClient/private"
for header in qwaylandabstractdecoration_p.h qwaylanddecorationplugin_p.h \
    hardwareintegration/qwaylandclientbufferintegration_p.h \
    hardwareintegration/qwaylandclientbufferintegrationplugin_p.h; do
    [ -f "$client/$header" ] || fail "$source_package $version has no src/client/$header"
    ln -sf "$client/$header" "$work/include/QtWaylandClient/private/"
done
qt=${version%%-*}
headers=$(qtpaths6 --query QT_INSTALL_HEADERS)
moc=$(qtpaths6 --query QT_HOST_LIBEXECS)/moc
read -ra cflags <<<"$(pkg-config --cflags Qt6Gui Qt6WaylandClient)"
flags=(-std=c++20 -fPIC -DQT_NO_DEBUG -I"$work/moc" "${cflags[@]}"
    -I"$headers/QtCore/$qt" -I"$headers/QtCore/$qt/QtCore" -I"$headers/QtGui/$qt" -I"$headers/QtGui/$qt/QtGui")

# What is compared: the plugins' own classes, their layouts and virtual tables, in which every
# slot that Qt calls must hold the plugin's function; and the layouts (size, alignment, bases)
# of Qt's classes that they derive from. The virtual tables of Qt's classes themselves differ
# only where the declarations make a function pure that Qt gives a body, which the plugins
# override in any case.
own='(\\{anonymous\\}::)?T(DialogFrame|DialogFramePlugin|ShmBuffers|ShmBuffersPlugin)'
qt_classes='QtWaylandClient::QWayland(AbstractDecoration|DecorationPlugin|ClientBufferIntegration|ClientBufferIntegrationPlugin)'
status=0
for plugin in DialogFrame ShmBuffers; do
    mkdir -p "$work/moc"
    "$moc" "present/wayland/plugins/$plugin.cpp" -o "$work/moc/$plugin.moc"
    for way in declared qt; do
        extra=()
        [ "$way" = declared ] || extra=(-DARDELUME_QT_WAYLAND_PRIVATE_HEADERS -I"$work/include")
        rm -rf "${work:?}/$way/$plugin" && mkdir -p "$work/$way/$plugin/blocks"
        (cd "$work/$way/$plugin" && g++ "${flags[@]}" "${extra[@]}" -I"$OLDPWD/present/wayland/plugins" -fdump-lang-class \
            -c "$OLDPWD/present/wayland/plugins/$plugin.cpp" -o "$plugin.o")
        # One file a class or virtual table, named by its first line, without the compiler's
        # addresses.
        awk -v RS= -v wanted="^((Class|Vtable for) $own|Class $qt_classes)\$" -v dir="$work/$way/$plugin/blocks" '
            { split($0, line, "\n") }
            line[1] ~ wanted {
                name = line[1]; gsub(/[^A-Za-z0-9]+/, "_", name)
                gsub(/ \(0x0x[0-9a-f]+\)/, ""); print > (dir "/" name); close(dir "/" name)
            }' "$work/$way/$plugin/$plugin.cpp.001l.class"
        nm -uC "$work/$way/$plugin/$plugin.o" | sort >"$work/$way/$plugin/symbols"
        printf '#include "QtWaylandClasses.h"\nARDELUME_CLIENT_BUFFER_INTEGRATION_IID ARDELUME_DECORATION_IID\n' |
            g++ "${flags[@]}" "${extra[@]}" -Ipresent/wayland/plugins -E -P -x c++ - | tail -n 1 >"$work/$way/$plugin/iids"
    done
    # Each class the plugin's object holds with the declarations, laid out as with Qt's headers.
    blocks=$(ls "$work/declared/$plugin/blocks")
    grep -q '^Vtable_for_' <<<"$blocks" || fail "$plugin: no virtual table of the plugin's own found"
    for block in $blocks symbols iids; do
        [ "$block" = symbols ] || [ "$block" = iids ] || block=blocks/$block
        if ! diff -u "$work/qt/$plugin/$block" "$work/declared/$plugin/$block" >"$work/$plugin.diff" 2>&1; then
            echo "wayland-layout: $plugin: $block differs between Qt $version's headers (-) and QtWaylandClient64.h (+):" >&2
            cat "$work/$plugin.diff" >&2
            status=1
        fi
    done
    echo "wayland-layout: $plugin: $(wc -l <<<"$blocks") classes and virtual tables, $(wc -l <"$work/qt/$plugin/symbols") symbols from Qt and the interface ids compared"
done
[ "$status" -eq 0 ] || fail "QtWaylandClient64.h does not match Qt $version's own headers"
echo "wayland-layout: QtWaylandClient64.h matches Qt Wayland client $version's own headers"
