#!/usr/bin/env bash
# check-package.sh BUILD_DIR SOURCE_DIR POLKIT_DTD
# Builds the Debian packages and the RPMs from the finished build in
# BUILD_DIR with cpack, then checks them the way a distribution would: their
# file lists (against tests/package/contents.txt, "PACKAGE PATH" a line, with
# LIBDIR for the library's directory), control fields, maintainer scripts,
# triggers and symbols, the library's SONAME and pkg-config file (a program
# is built against them), the copyright file and changelog, that the
# version agrees everywhere, the AppStream metadata, desktop entry and polkit
# action through their validators, that the programs are stripped and
# hardened (hardening-check), lintian; the RPMs' metadata, dependencies and
# scriptlets, and rpmlint.
set -euo pipefail
build=$1
source=$2
dtd=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# has PATTERN...: standard input matches. grep -q would stop reading at the
# first match, and under pipefail the writer's SIGPIPE would fail the pipe.
has() { grep "$@" >/dev/null; }
fail() {
    echo "check-package: $*" >&2
    exit 1
}
# The tools below read and write nothing of the user's.
mkdir -p "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"

cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(cache CMAKE_PROJECT_VERSION)
build_number=$(cache CMAKE_PROJECT_VERSION_PATCH)
libdir=$(cache TESSALY_SYSTEM_LIBDIR)
arch=$(dpkg --print-architecture)
[ -n "$version" ] && [ -n "$libdir" ] || fail "no version or library directory in $build/CMakeCache.txt"

# The Debian packages ---------------------------------------------------------

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack-deb.log" 2>&1 ||
    { cat "$work/cpack-deb.log"; fail "cpack -G DEB failed"; }
packages="tessaly-os-update tessaly-os-update-cli libkorveldrivertools1 libkorveldrivertools-dev"
deb() { echo "$work/deb/$1_${version}_$arch.deb"; }
for package in $packages; do
    [ -f "$(deb "$package")" ] || fail "no $(basename "$(deb "$package")"): $(ls "$work/deb")"
done
[ "$(ls "$work"/deb/*.deb | wc -l)" -eq 4 ] || fail "other packages: $(ls "$work/deb")"

# Contents: exactly the expected files, each in its package, owned by root.
for package in $packages; do
    dpkg-deb -c "$(deb "$package")" >"$work/$package.listing"
    awk -v package="$package" '$1 !~ /^d/ {sub(/^\.\//, "/", $6); print package, $6}' "$work/$package.listing"
    awk '$2 != "root/root" {print "not owned by root: " $0; exit 1}' "$work/$package.listing" >&2 ||
        fail "$package has files not owned by root"
done | sort >"$work/contents"
sed "s#LIBDIR#$libdir#" "$source/tests/package/contents.txt" | sort >"$work/expected"
diff -u "$work/expected" "$work/contents" || fail "unexpected package contents"
for program in ./usr/bin/tessaly-os-update ./usr/bin/tessaly-os-update-cli ./usr/sbin/korvel-driver-installer \
    ./usr/sbin/korvel-drivertool; do
    grep -q "^-rwxr-xr-x root/root .* $program\$" "$work"/*.listing || fail "$program is not an executable"
done

# Control fields.
field() { dpkg-deb -f "$(deb "$1")" "$2"; }
for package in $packages; do
    [ "$(field "$package" Package)" = "$package" ] || fail "$package: Package: $(field "$package" Package)"
    [ "$(field "$package" Version)" = "$version" ] || fail "$package: Version $(field "$package" Version), not $version"
    [ "$(field "$package" Architecture)" = "$arch" ] || fail "$package: Architecture: $(field "$package" Architecture)"
    [ "$(field "$package" Source)" = tessaly-os-update ] || fail "$package: Source: $(field "$package" Source)"
    field "$package" Maintainer | has '<.*@.*>' || fail "$package: Maintainer: $(field "$package" Maintainer)"
    [ "$(field "$package" Description | wc -l)" -gt 1 ] || fail "$package: no long description"
    [ "$(field "$package" Description | awk 'length > 80' | wc -l)" -eq 0 ] ||
        fail "$package: description lines longer than 80"
done
field tessaly-os-update Description | sed -n 1p | has Tessaly || fail "the window's summary names no Tessaly"
# depends PACKAGE FIELD EXPECTED...: every EXPECTED is in FIELD.
depends() {
    local package=$1 name=$2
    shift 2
    for expected in "$@"; do
        field "$package" "$name" | has -- "$expected" ||
            fail "$package: $name lacks $expected: $(field "$package" "$name")"
    done
}
depends tessaly-os-update Depends "tessaly-os-update-cli (= $version)" libwxgtk3.2 libusb-1.0-0 libc6
depends tessaly-os-update Recommends pkexec
depends tessaly-os-update-cli Depends libusb-1.0-0 libwxbase3.2 libc6
depends tessaly-os-update-cli Recommends udev
depends libkorveldrivertools1 Depends libc6 libstdc++6
depends libkorveldrivertools-dev Depends "libkorveldrivertools1 (= $version)"
for package in tessaly-os-update-cli libkorveldrivertools1 libkorveldrivertools-dev; do
    if field "$package" Depends | grep -Eq 'libwxgtk|libgtk|libx11'; then
        fail "$package needs a GUI library: $(field "$package" Depends)"
    fi
done

# Maintainer scripts: the terminal package's, there, executable, never
# failing the install; the others have none. The library's cache goes
# through the ldconfig trigger.
mkdir -p "$work/control"
for package in $packages; do
    dpkg-deb -e "$(deb "$package")" "$work/control/$package"
done
for script in postinst prerm postrm; do
    file=$work/control/tessaly-os-update-cli/$script
    [ -x "$file" ] || fail "no executable $script"
    sh -n "$file" || fail "$script is not a valid shell script"
    grep -q '^exit 0$' "$file" || fail "$script may fail the install"
    for package in tessaly-os-update libkorveldrivertools1 libkorveldrivertools-dev; do
        [ ! -e "$work/control/$package/$script" ] || fail "$package has a $script"
    done
done
grep -q 'korvel-driver-installer --quiet || true$' "$work/control/tessaly-os-update-cli/postinst" ||
    fail "postinst does not register the driver quietly"
grep -q 'korvel-driver-installer remove --quiet || true$' "$work/control/tessaly-os-update-cli/prerm" ||
    fail "prerm does not take the driver out of the store"
grep -q 'attr-match=idVendor=3a7e' "$work/control/tessaly-os-update-cli/postrm" ||
    fail "postrm does not apply the rules to the instrument"
[ "$(cat "$work/control/libkorveldrivertools1/triggers")" = "activate-noawait ldconfig" ] ||
    fail "the library does not activate the ldconfig trigger"
grep -q '^libkorveldrivertools 1 libkorveldrivertools1 ' "$work/control/libkorveldrivertools1/shlibs" ||
    fail "shlibs: $(cat "$work/control/libkorveldrivertools1/shlibs")"

# What is inside.
for package in $packages; do
    dpkg-deb -x "$(deb "$package")" "$work/root"
done
root=$work/root
library=$root/usr/$libdir/libkorveldrivertools.so.1.0.0
readelf -d "$library" | has 'Library soname: \[libkorveldrivertools.so.1\]' || fail "the library's SONAME"
[ "$(readlink "$root/usr/$libdir/libkorveldrivertools.so.1")" = libkorveldrivertools.so.1.0.0 ] ||
    fail "libkorveldrivertools.so.1 is no link to the library"
[ "$(readlink "$root/usr/$libdir/libkorveldrivertools.so")" = libkorveldrivertools.so.1 ] ||
    fail "libkorveldrivertools.so is no link to the SONAME"
# The symbols file names exactly what the library exports.
nm -D --defined-only "$library" | awk '{print " " $3 "@Base"}' | sort >"$work/exported"
sed -n 's/^\( [^ ]*\) .*/\1/p' "$work/control/libkorveldrivertools1/symbols" | sort >"$work/declared"
diff -u "$work/declared" "$work/exported" || fail "the symbols file and the library's exports differ"
# A program built against the development package as pkg-config gives it.
cat >"$work/caller.c" <<'EOF'
#include <korvel/KorvelDriverTools.h>
int main(void) { return Dummy() == 5 ? 0 : 1; }
EOF
flags=$(PKG_CONFIG_PATH="$root/usr/$libdir/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$root" \
    pkg-config --cflags --libs korveldrivertools) || fail "pkg-config does not know korveldrivertools"
[ "$(PKG_CONFIG_PATH="$root/usr/$libdir/pkgconfig" pkg-config --modversion korveldrivertools)" = "$version" ] ||
    fail "the pkg-config file's version is not $version"
cc -o "$work/caller" "$work/caller.c" $flags || fail "a program does not build against the development package"
LD_LIBRARY_PATH="$root/usr/$libdir" "$work/caller" || fail "the library's Dummy did not return 5"

# Documentation: the same copyright file (machine-readable) and changelog in
# each package; the changelog names this version.
for package in $packages; do
    cmp "$source/packaging/copyright" "$root/usr/share/doc/$package/copyright" || fail "$package: copyright"
    gzip -dc "$root/usr/share/doc/$package/changelog.gz" | cmp "$source/packaging/changelog" - ||
        fail "$package: changelog"
done
/usr/bin/python3 - "$source/packaging/copyright" <<'EOF' || fail "the copyright file is not machine-readable"
import sys
import debian.copyright
copyright = debian.copyright.Copyright(open(sys.argv[1]), strict=True)
files = list(copyright.all_files_paragraphs())
named = {p.license.synopsis for p in files}
# Every license named has its text, in place or in a paragraph of its own.
texts = {p.license.synopsis for p in copyright.all_license_paragraphs()}
texts |= {p.license.synopsis for p in files if p.license.text}
assert named == texts, (named, texts)
# Ours and those of the two libraries the programs carry.
assert {"proprietary", "Expat", "BSD-3-clause"} <= named, named
assert all(p.copyright for p in files), "a paragraph without a copyright line"
EOF
[ "$(dpkg-parsechangelog -l "$source/packaging/changelog" -SVersion)" = "$version" ] ||
    fail "the changelog's latest entry is not for $version"
release_date=$(date -u -d "@$(dpkg-parsechangelog -l "$source/packaging/changelog" -STimestamp)" +%F)

# One version: the package's, the metainfo's release, --version's build.
metainfo=$root/usr/share/metainfo/com.korvel.TessalyOSUpdate.metainfo.xml
grep -q "<release version=\"$version\" date=\"$release_date\">" "$metainfo" ||
    fail "the metainfo's release is not $version of $release_date: $(grep '<release ' "$metainfo")"
for program in tessaly-os-update tessaly-os-update-cli; do
    said=$("$root/usr/bin/$program" --version)
    [ "$(echo "$said" | head -n 1)" = "tessaly-os-update $version" ] && echo "$said" | has -x "build $build_number" ||
        fail "$program --version does not say version $version, build $build_number: $said"
done
# The terminal front end needs no GUI library.
if readelf -d "$root/usr/bin/tessaly-os-update-cli" | grep -E 'NEEDED.*(gtk|gdk|X11|wx_gtk)'; then
    fail "tessaly-os-update-cli links a GUI library"
fi

# Validators of the distribution.
appstreamcli validate --no-net --strict "$metainfo" || fail "appstreamcli validate"
desktop-file-validate "$root/usr/share/applications/com.korvel.TessalyOSUpdate.desktop" ||
    fail "desktop-file-validate"
policy=$root/usr/share/polkit-1/actions/com.korvel.driver-installer.policy
xmllint --noout --dtdvalid "$dtd" "$policy" || fail "the polkit action is not valid"
grep -q '>/usr/sbin/korvel-driver-installer<' "$policy" || fail "the polkit action names another program"
# The action covers the window's one command line: the installer with the
# first argument the program gives it (app/DriverCheck.h).
grep -q 'exec.argv1">install<' "$policy" || fail "the polkit action does not hold to the window's command line"
# The seat's user through uaccess everywhere; the group only where the build
# names one.
rule=$root/usr/lib/udev/rules.d/70-korvel-tessaly.rules
group=$(cache TESSALY_USB_GROUP)
grep -q 'MODE="0660",'"${group:+ GROUP=\"$group\",}"' TAG+="uaccess"$' "$rule" || fail "the rule: $(tail -n 1 "$rule")"
for manual in "$root"/usr/share/man/man*/*.gz; do
    gzip -dc "$manual" | has '^\.TH ' || fail "$manual is not a man page"
done
for program in usr/bin/tessaly-os-update usr/bin/tessaly-os-update-cli usr/sbin/korvel-driver-installer \
    usr/sbin/korvel-drivertool; do
    file -b "$root/$program" | has ', stripped' || fail "$program is not stripped"
    [ -f "$root/usr/share/man/man1/$(basename "$program").1.gz" ] ||
        [ -f "$root/usr/share/man/man8/$(basename "$program").8.gz" ] || fail "$program has no man page"
done
# Hardening, as hardening-check sees it; it fails on any item found missing.
# Control flow integrity is a marking the linker keeps only when every object
# linked has it, the C library's start files too; Debian 12's have none, so no
# program or library linked here can carry it, however it is compiled. Asked
# for only where those files have it.
compiler=$(cache CMAKE_CXX_COMPILER)
cet=
for start in Scrt1.o crti.o crtn.o; do
    object=$("$compiler" -print-file-name="$start")
    [ -f "$object" ] || fail "$compiler has no $start"
    readelf -n "$object" | has 'x86 feature: IBT, SHSTK' || cet=--nocfprotection
done
(cd "$root" && find . -type f | sort) | while read -r path; do
    if file -b "$root/$path" | has '^ELF'; then echo "${path#./}"; fi
done >"$work/elves"
[ -s "$work/elves" ] || fail "no ELF file found"
(cd "$root" && hardening-check $cet $(cat "$work/elves")) >"$work/hardening" ||
    { cat "$work/hardening"; fail "hardening-check"; }
# Fortify may be "unknown" for a file that calls none of the libc functions
# with a checked variant: it has nothing to fortify. Stack clash protection
# must be a "yes": the tool says "unknown" of a file built without it too.
if grep ': unknown' "$work/hardening" |
    grep -v -e 'Fortify Source functions: unknown, no protectable libc functions used'; then
    cat "$work/hardening"
    fail "hardening-check cannot tell"
fi

# Lintian, as pedantic as it goes: no error and no warning. Root is told it
# should not run it, which is no finding.
lintian -EviIL +pedantic "$work"/deb/*.deb >"$work/lintian" 2>&1 || { cat "$work/lintian"; fail "lintian failed"; }
grep -v -e '^N:' -e '^running with root privileges is not recommended!$' "$work/lintian" || true
if grep -E '^(E|W):' "$work/lintian"; then
    fail "lintian finds errors or warnings"
fi

# The RPMs ---------------------------------------------------------------------

cpack -G RPM --config "$build/CPackConfig.cmake" -B "$work/rpm" >"$work/cpack-rpm.log" 2>&1 ||
    { cat "$work/cpack-rpm.log"; fail "cpack -G RPM failed"; }
rpm_arch=$(uname -m)
rpm_name() { [ "$1" = libkorveldrivertools-dev ] && echo libkorveldrivertools-devel || echo "$1"; }
rpm_file() { echo "$work/rpm/$(rpm_name "$1")-$version-1.$rpm_arch.rpm"; }
query() { rpm -qp --queryformat "$2" "$(rpm_file "$1")"; }
[ "$(ls "$work"/rpm/*.rpm | wc -l)" -eq 4 ] || fail "other RPMs: $(ls "$work/rpm")"
epoch=$(dpkg-parsechangelog -l "$source/packaging/changelog" -STimestamp)
for package in $packages; do
    rpm=$(rpm_file "$package")
    [ -f "$rpm" ] || fail "no $(basename "$rpm"): $(ls "$work/rpm")"
    # The same files as the Debian package.
    rpm -qpl "$rpm" | while read -r path; do
        [ -d "$root$path" ] || echo "$package $path"
    done | sort >"$work/rpm-contents"
    grep "^$package " "$work/contents" | diff -u - "$work/rpm-contents" || fail "$(basename "$rpm") holds other files"
    # Metadata a Fedora or openSUSE user sees.
    [ "$(query "$package" '%{NAME} %{VERSION} %{RELEASE}')" = "$(rpm_name "$package") $version 1" ] ||
        fail "$package: $(query "$package" '%{NAME} %{VERSION} %{RELEASE}')"
    [ "$(query "$package" '%{LICENSE}')" = "LicenseRef-proprietary AND MIT AND BSD-3-Clause" ] ||
        fail "$package: License $(query "$package" '%{LICENSE}')"
    query "$package" '%{GROUP}' | grep -Eq '^(Hardware|System|Development)/' ||
        fail "$package: Group $(query "$package" '%{GROUP}')"
    query "$package" '%{SUMMARY}' | has '^[A-Z]' || fail "$package: Summary $(query "$package" '%{SUMMARY}')"
    [ "$(query "$package" '%{DESCRIPTION}' | wc -l)" -gt 2 ] || fail "$package: no description"
    [ "$(query "$package" '%{URL} %{VENDOR} %{PACKAGER}')" = "https://www.korvel.com/ Korvel Korvel <support@korvel.com>" ] ||
        fail "$package: $(query "$package" '%{URL} %{VENDOR} %{PACKAGER}')"
    [ "$(query "$package" '%{BUILDTIME} %{BUILDHOST} %{PREFIXES}')" = "$epoch reproducible (none)" ] ||
        fail "$package: build time, host and prefixes: $(query "$package" '%{BUILDTIME} %{BUILDHOST} %{PREFIXES}')"
    rpm -qpL "$rpm" | has -x "/usr/share/doc/$package/copyright" || fail "$package: the copyright is no %license"
    rpm -qp --changelog "$rpm" | sed -n 1p | has " - $version-1\$" || fail "$package: changelog"
    rpm -qpR "$rpm" >"$work/$package.requires"
done
rpm_requires() {
    local package=$1
    shift
    for expected in "$@"; do
        grep -q -- "$expected" "$work/$package.requires" || fail "$package's RPM does not require $expected"
    done
}
rpm_requires tessaly-os-update "tessaly-os-update-cli = $version" 'libwx_gtk3u_core-3.2.so.0()' 'libusb-1.0.so.0()'
rpm_requires tessaly-os-update-cli 'libusb-1.0.so.0()' 'libwx_baseu-3.2.so.0()' 'libc.so.6()'
rpm_requires libkorveldrivertools1 'libstdc++.so.6()'
rpm_requires libkorveldrivertools-dev "libkorveldrivertools1 = $version"
if grep -E 'libwx_gtk|libgtk|libX11' "$work/tessaly-os-update-cli.requires"; then
    fail "the terminal RPM needs a GUI library"
fi
# Scriptlets: the terminal package's three, each the Debian script told
# dpkg's action for RPM's count of installed instances.
cli_rpm=$(rpm_file tessaly-os-update-cli)
# CPack puts an empty line first.
scriptlet() { rpm -qp --queryformat "%{$1}" "$cli_rpm" | sed '/./,$!d'; }
[ "$(scriptlet POSTIN | head -n 1)" = "set -- configure" ] || fail "%post: $(scriptlet POSTIN | head -n 1)"
[ "$(scriptlet PREUN | head -n 1)" = 'if [ "$1" -eq 0 ]; then set -- remove; else set -- upgrade; fi' ] ||
    fail "%preun: $(scriptlet PREUN | head -n 1)"
[ "$(scriptlet POSTUN | head -n 1)" = 'if [ "$1" -eq 0 ]; then set -- purge; else set -- upgrade; fi' ] ||
    fail "%postun: $(scriptlet POSTUN | head -n 1)"
for names in POSTIN:postinst:%post PREUN:prerm:%preun POSTUN:postrm:%postun; do
    IFS=: read -r tag debian name <<<"$names"
    # rpm keeps no newline at the end.
    printf '%s\n' "$(scriptlet "$tag")" | tail -n +2 |
        diff -u <(tail -n +2 "$work/control/tessaly-os-update-cli/$debian") - || fail "$name is not the Debian $debian"
    scriptlet "$tag" | sh -n || fail "$name is not a valid shell script"
    [ "$(query tessaly-os-update-cli "%{${tag}PROG}")" = /bin/sh ] || fail "$name is not run by /bin/sh"
done
for package in tessaly-os-update libkorveldrivertools1 libkorveldrivertools-dev; do
    [ -z "$(rpm -qp --scripts "$(rpm_file "$package")")" ] || fail "$package's RPM has scriptlets"
done
HOME=$work/home rpmlint -c "$source/packaging/rpm/rpmlint.toml" "$work"/rpm/*.rpm >"$work/rpmlint" 2>&1 ||
    { cat "$work/rpmlint"; fail "rpmlint finds errors"; }
grep -q ' 0 errors, 0 warnings' "$work/rpmlint" || { cat "$work/rpmlint"; fail "rpmlint finds warnings"; }
tail -n 1 "$work/rpmlint"

echo "check-package: $(cd "$work/deb" && ls *.deb | tr '\n' ' ')and $(cd "$work/rpm" && ls *.rpm | tr '\n' ' ')passed"
