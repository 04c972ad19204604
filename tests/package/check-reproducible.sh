#!/usr/bin/env bash
# check-reproducible.sh BUILD_DIR SOURCE_DIR
# Two builds of the same tree make the same packages, byte for byte: the
# packages of BUILD_DIR, and those of a second build of SOURCE_DIR made here
# from nothing (no compiler cache) in another directory, with the options of
# the first, under another umask and at another time. Says what differs when
# something does. Packaging under another umask changes what is packed in
# neither format (the .deb's own ar members keep the umask of whoever packs,
# which dpkg ignores).
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "check-reproducible: $*" >&2
    exit 1
}
mkdir -p "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
started=$(date +%s)

cpack -G "DEB;RPM" --config "$build/CPackConfig.cmake" -B "$work/first" >"$work/first.log" 2>&1 ||
    { cat "$work/first.log"; fail "cpack in $build failed"; }

# The second build: what the packages hold, no tests.
second=$work/a-build-elsewhere
(
    umask 077
    export CCACHE_DISABLE=1
    cmake -S "$source" -B "$second" -G Ninja -DCMAKE_BUILD_TYPE="$(cache CMAKE_BUILD_TYPE)" \
        -DCMAKE_CXX_COMPILER="$(cache CMAKE_CXX_COMPILER)" -DTESSALY_HARDENING="$(cache TESSALY_HARDENING)" \
        -DTESSALY_TESTS=OFF >"$work/second.log" 2>&1 &&
        cmake --build "$second" -j "$(nproc)" >>"$work/second.log" 2>&1
) || { tail -n 40 "$work/second.log"; fail "the second build failed"; }
cpack -G "DEB;RPM" --config "$second/CPackConfig.cmake" -B "$work/second" >>"$work/second.log" 2>&1 ||
    { tail -n 40 "$work/second.log"; fail "cpack in the second build failed"; }

# Packed under umask 077: the same files with the same modes.
(umask 077 && cpack -G "DEB;RPM" --config "$build/CPackConfig.cmake" -B "$work/umask") >"$work/umask.log" 2>&1 ||
    { cat "$work/umask.log"; fail "cpack under umask 077 failed"; }
for package in "$work"/first/*.deb; do
    for view in -c -I; do
        diff -u <(dpkg-deb "$view" "$package") <(dpkg-deb "$view" "$work/umask/$(basename "$package")") ||
            fail "$(basename "$package") packed under umask 077 holds something else"
    done
done
for package in "$work"/first/*.rpm; do
    cmp "$package" "$work/umask/$(basename "$package")" || fail "$(basename "$package") differs under umask 077"
done

(cd "$work/first" && ls *.deb *.rpm) >"$work/first.list"
(cd "$work/second" && ls *.deb *.rpm) | diff -u "$work/first.list" - || fail "the builds make other packages"
[ "$(wc -l <"$work/first.list")" -eq 8 ] || fail "not four packages of each kind: $(cat "$work/first.list")"
different=
while read -r package; do
    if ! cmp -s "$work/first/$package" "$work/second/$package"; then
        different="$different $package"
        case $package in
        *.deb) for side in first second; do
                   mkdir -p "$work/$side.x/$package"
                   dpkg-deb -R "$work/$side/$package" "$work/$side.x/$package"
               done ;;
        *.rpm) for side in first second; do
                   mkdir -p "$work/$side.x/$package"
                   (cd "$work/$side.x/$package" && rpm2cpio "$work/$side/$package" | cpio -idm --quiet)
                   rpm -qp --dump "$work/$side/$package" >"$work/$side.x/$package.dump"
               done ;;
        esac
        diff -r "$work/first.x/$package" "$work/second.x/$package" || true
    fi
done <"$work/first.list"
[ -z "$different" ] || fail "the builds differ in$different"
echo "check-reproducible: $(tr '\n' ' ' <"$work/first.list")are the same from two builds" \
     "($(($(date +%s) - started)) s)"
