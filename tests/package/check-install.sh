#!/usr/bin/env bash
# check-install.sh BUILD_DIR SOURCE_DIR
# `cmake --install` of the finished build in BUILD_DIR, below a DESTDIR of its
# own, with the prefix /usr/local and with /usr: with /usr exactly the files
# the packages hold together (tests/package/contents.txt), so that no file is
# installed that no package carries; the files under the prefix,
# the library in the directory the prefix calls for (its pkg-config file
# saying so), the udev rule and the polkit action where udev and polkit read
# them whatever the prefix, the action naming the installer under the
# prefix; then the target `uninstall` takes every file away again, those
# outside the prefix too, and the directories of ours. The build's own
# install_manifest.txt, if any, is left as it was.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
manifest=$build/install_manifest.txt
if [ -e "$manifest" ]; then cp -p "$manifest" "$work/manifest"; fi
restore() {
    if [ -e "$work/manifest" ]; then cp -p "$work/manifest" "$manifest"; else rm -f "$manifest"; fi
    rm -rf "$work"
}
trap restore EXIT
fail() {
    echo "check-install: $*" >&2
    exit 1
}
multiarch=$(sed -n 's/^TESSALY_SYSTEM_LIBDIR:INTERNAL=//p' "$build/CMakeCache.txt")

# prefix libdir: the library's directory below the prefix.
for case in /usr/local:lib /usr:$multiarch; do
    prefix=${case%%:*}
    libdir=${case#*:}
    root=$work/root$(echo "$prefix" | tr / -)
    DESTDIR=$root cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
        { cat "$work/install.log"; fail "cmake --install --prefix $prefix"; }
    for file in "$prefix/bin/tessaly-os-update" "$prefix/bin/tessaly-os-update-cli" \
                "$prefix/sbin/korvel-driver-installer" "$prefix/$libdir/libkorveldrivertools.so.1" \
                /usr/lib/udev/rules.d/70-korvel-tessaly.rules \
                /usr/share/polkit-1/actions/com.korvel.driver-installer.policy; do
        [ -e "$root$file" ] || fail "--prefix $prefix: no $file"
    done
    grep -qx "libdir=\${prefix}/$libdir" "$root$prefix/$libdir/pkgconfig/korveldrivertools.pc" ||
        fail "--prefix $prefix: the pkg-config file names another directory"
    grep -q ">$prefix/sbin/korvel-driver-installer<" "$root/usr/share/polkit-1/actions/com.korvel.driver-installer.policy" ||
        fail "--prefix $prefix: the polkit action names another installer"
    [ "$(grep -c "" "$manifest")" -eq "$(find "$root" ! -type d | wc -l)" ] ||
        fail "--prefix $prefix: the manifest does not list every file installed"
    if [ "$prefix" = /usr ]; then
        (cd "$root" && find . ! -type d | sed 's#^\.##' | sort) >"$work/installed"
        awk '{print $2}' "$source/tests/package/contents.txt" | sed "s#LIBDIR#$libdir#" | sort |
            diff -u - "$work/installed" || fail "cmake --install installs other files than the packages hold"
    fi

    DESTDIR=$root cmake --build "$build" --target uninstall >"$work/uninstall.log" 2>&1 ||
        { cat "$work/uninstall.log"; fail "uninstall after --prefix $prefix"; }
    if find "$root" ! -type d | grep .; then fail "uninstall after --prefix $prefix leaves files"; fi
    if find "$root" -type d | grep -E '/korvel$|/doc/'; then fail "uninstall after --prefix $prefix leaves our directories"; fi
done
echo "check-install: cmake --install with the prefixes /usr/local and /usr, and uninstall, passed"
