#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the README's test command on a fresh system of another Debian release, and builds
# and checks the .deb there: makes a minimal root of that release with mmdebstrap (from
# Debian's archive only), copies the source tree into it, and runs `bash tools/run.sh
# --version`, `bash tools/test.sh` and `bash tools/package.sh --install` inside (the package built, lintian-checked,
# installed and run end to end on X and on Wayland), which install what they need with
# apt-get as on a new machine. Needs root (chroot and mounts), as CI is.
#
#   bash tools/distro-test.sh trixie     # Debian 13
#   bash tools/distro-test.sh bookworm   # Debian 12
#
# The bare root (`mmdebstrap --variant=apt`, which has no more than apt and the essential
# packages) is kept as a tarball under /var/cache/ardelume/distro, keyed by the release's
# InRelease file and by how it is made, so that it is made again when the archive has
# moved on; the .deb files that apt-get fetched inside are kept beside it, and apt checks
# each against the archive's hashes before using it. Nothing else is kept: every run starts
# from the bare root and installs everything again. ARDELUME_DISTRO_CACHE moves the cache.
# What the run leaves (the test log, the .deb, the end-to-end screenshots) lands in
# build/distro/<release>.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh

fail() { echo "distro-test: $*" >&2; exit 1; }
[ $# -eq 1 ] || { echo "usage: $0 bookworm|trixie" >&2; exit 2; }
suite=$1
case "$suite" in
bookworm | trixie) ;;
*) echo "usage: $0 bookworm|trixie" >&2; exit 2 ;;
esac
[ "$(id -u)" -eq 0 ] || fail "needs root, for mmdebstrap's root mode, chroot and mounts"
command -v git >/dev/null || fail "needs git, to copy the source tree"
ardelume_install mmdebstrap

# The archive this machine's own apt takes its release from, for the other release too.
# shellcheck disable=SC2016 # apt's own fields, not the shell's
mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' 2>/dev/null |
    awk '$2 !~ /-/ { sub("/$", "", $1); print $1; exit }')
[ -n "$mirror" ] || fail "this machine's apt names no Debian archive to make the root from"
cache=${ARDELUME_DISTRO_CACHE:-/var/cache/ardelume/distro}
out=$PWD/build/distro/$suite
mkdir -p "$cache/$suite-debs" "$out"
# One run of a release at a time: they share its cache, and apt's lock on the .deb folder.
exec 9>"$cache/$suite.lock"
flock 9
rm -rf "${out:?}"/*

# How the root is made; a change here makes it anew.
make_root=(mmdebstrap --variant=apt --mode=root --format=tar "$suite")
release=$(mktemp)
work=$(mktemp -d /var/tmp/ardelume-distro.XXXXXX)
cleanup() { rm -rf "$release" "$work"; }
trap cleanup EXIT
/usr/lib/apt/apt-helper download-file "$mirror/dists/$suite/InRelease" "$release" >/dev/null ||
    fail "cannot fetch $mirror/dists/$suite/InRelease"
key=$( (cat "$release"; echo "${make_root[*]} $mirror") | sha256sum | cut -c1-16)
tarball=$cache/$suite-$key.tar
if [ -f "$tarball" ]; then
    echo "distro-test: the bare $suite root from the cache ($tarball)"
else
    echo "distro-test: making a bare $suite root"
    "${make_root[@]}" "$tarball.new" "$mirror"
    rm -f "$cache/$suite"-*.tar
    mv "$tarball.new" "$tarball"
fi

root=$work/root
mkdir "$root"
tar -xf "$tarball" -C "$root"
# The source tree as git knows it, with changes not yet committed, but without build folders.
mkdir "$root/src"
# shellcheck disable=SC2016 # the loop is sh's own, run for the names that xargs hands it
git ls-files -z --cached --others --exclude-standard | xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
    tar --null -T - -cf - | tar -xf - -C "$root/src"
cp /etc/resolv.conf "$root/etc/resolv.conf"

# What a new user would run, in the environment of a fresh login: no locale set, no display.
# The README's two commands, the first with nothing to open; the program it built says its
# version and nothing else, from Qt neither, in that environment.
inside="cd /src && bash tools/run.sh --version && [ \"\$(build/release/app/ardelume --version 2>&1)\" = \"Ardelume 1.0\" ] &&
    bash tools/test.sh && bash tools/package.sh --install"
# The package's file times come from the last commit; the copy inside is no git checkout.
epoch=$(git log -1 --format=%ct)
status=0
# In namespaces of its own, the mounts and every process started inside go when it ends.
# shellcheck disable=SC2016 # the script is the inner bash's own, expanded there
unshare --mount --pid --fork --propagation private bash -euc '
    root=$1 debs=$2 inside=$3 epoch=$4
    # The root a mount of its own, as / is on a machine, for the tests that make mount
    # namespaces of their own (unshare --propagation needs / to be a mount point).
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
    mount -t tmpfs -o mode=755 tmpfs "$root/run"
    mount --bind "$debs" "$root/var/cache/apt/archives"
    exec chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb SOURCE_DATE_EPOCH="$epoch" \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin bash -c "$inside"
' distro-test "$root" "$cache/$suite-debs" "$inside" "$epoch" 2>&1 | tee "$out/log" || status=$?

# Keep what tells of the run.
[ ! -f "$root/src/build/test/Testing/Temporary/LastTest.log" ] || cp "$root/src/build/test/Testing/Temporary/LastTest.log" "$out/"
[ ! -d "$root/src/build/test/tests/e2e/artefacts" ] || cp -r "$root/src/build/test/tests/e2e/artefacts" "$out/"
cp "$root"/src/build/package/ardelume_*.deb "$out/" 2>/dev/null || true
[ "$status" -eq 0 ] || fail "the tests or the package failed on $suite (log: $out/log)"
echo "distro-test: every test passed and the package was built and checked on $suite"
