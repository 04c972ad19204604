#!/bin/sh
# check-package.sh BUILD_DIR EXPECTED_CONTENTS POLKIT_DTD
# Builds the Debian package from the finished build in BUILD_DIR with cpack,
# then checks it the way a distribution would: its file list (against
# EXPECTED_CONTENTS, one path a line, with LIBDIR for the multiarch library
# directory), its control fields and maintainer scripts, the AppStream
# metadata, the desktop entry and the polkit action through their
# validators, that the programs in it are stripped, and that every ELF file in
# it has the distribution's hardening (hardening-check).
set -eu
build=$1
expected=$2
dtd=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }
# The tools below read and write nothing of the user's.
mkdir -p "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/*.deb)
[ "$(echo "$deb" | wc -l)" -eq 1 ] || fail "not one package: $deb"

# Contents: exactly the expected files, nothing more, nothing less.
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
dpkg-deb -c "$deb" >"$work/listing"
awk '$1 !~ /^d/ {sub(/^\.\//, "/", $6); print $6}' "$work/listing" | sort >"$work/contents"
sed "s#LIBDIR#$libdir#" "$expected" | sort >"$work/expected"
diff -u "$work/expected" "$work/contents" || fail "unexpected package contents"
grep -q '^-rwxr-xr-x root/root .* ./usr/bin/tessaly-os-update$' "$work/listing" ||
    fail "the program is not an executable owned by root"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tessaly-os-update ] || fail "Package: $(field Package)"
field Version | grep -Eq '^[0-9]+\.[0-9]+\.[0-9]+$' || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
for library in libwxgtk3.2 libusb-1.0-0 libc6; do
    field Depends | grep -q "$library" || fail "Depends lacks $library: $(field Depends)"
done
field Recommends | grep -q pkexec || fail "Recommends: $(field Recommends)"
field Maintainer | grep -q '<.*@.*>' || fail "Maintainer: $(field Maintainer)"
field Description | head -n 1 | grep -q 'Tessaly' || fail "Description: $(field Description)"
[ "$(field Description | wc -l)" -gt 1 ] || fail "no long description"
[ "$(field Description | awk 'length > 80' | wc -l)" -eq 0 ] || fail "description lines longer than 80"

# Maintainer scripts: there, executable, and never failing the install.
dpkg-deb -e "$deb" "$work/control"
for script in postinst prerm postrm; do
    [ -x "$work/control/$script" ] || fail "no executable $script"
    sh -n "$work/control/$script" || fail "$script is not a valid shell script"
    grep -q '^exit 0$' "$work/control/$script" || fail "$script may fail the install"
done
grep -q 'korvel-driver-installer' "$work/control/postinst" || fail "postinst does not register the driver"
grep -q 'attr-match=idVendor=3a7e' "$work/control/postrm" || fail "postrm does not apply the rules to the instrument"

# What is inside, checked by the validators of the distribution.
dpkg-deb -x "$deb" "$work/root"
appstreamcli validate --no-net --strict "$work/root/usr/share/metainfo/com.korvel.TessalyOSUpdate.metainfo.xml" ||
    fail "appstreamcli validate"
desktop-file-validate "$work/root/usr/share/applications/com.korvel.TessalyOSUpdate.desktop" ||
    fail "desktop-file-validate"
xmllint --noout --dtdvalid "$dtd" "$work/root/usr/share/polkit-1/actions/com.korvel.driver-installer.policy" ||
    fail "the polkit action is not valid"
grep -q '>/usr/sbin/korvel-driver-installer<' "$work/root/usr/share/polkit-1/actions/com.korvel.driver-installer.policy" ||
    fail "the polkit action names another program"
# The action covers the window's one command line: the installer with the
# first argument the program gives it (app/DriverCheck.h).
grep -q 'exec.argv1">install<' "$work/root/usr/share/polkit-1/actions/com.korvel.driver-installer.policy" ||
    fail "the polkit action does not hold to the window's command line"
grep -q 'GROUP="plugdev", TAG+="uaccess"' "$work/root/usr/lib/udev/rules.d/70-korvel-tessaly.rules" ||
    fail "the rule lacks the seat or the group"
for manual in usr/share/man/man1/tessaly-os-update.1.gz usr/share/man/man8/korvel-driver-installer.8.gz \
              usr/share/man/man8/korvel-drivertool.8.gz; do
    gzip -dc "$work/root/$manual" | grep -q '^\.TH ' || fail "$manual is not a man page"
done
for program in usr/bin/tessaly-os-update usr/sbin/korvel-driver-installer usr/sbin/korvel-drivertool; do
    file -b "$work/root/$program" | grep -q ', stripped' || fail "$program is not stripped"
done
# Hardening, as hardening-check sees it; it fails on any item found missing.
# Control flow integrity is a marking the linker keeps only when every object
# linked has it, the C library's start files too; Debian 12's have none, so no
# program or library linked here can carry it, however it is compiled. Asked
# for only where those files have it.
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:FILEPATH=//p' "$build/CMakeCache.txt")
cet=
for start in Scrt1.o crti.o crtn.o; do
    object=$("$compiler" -print-file-name="$start")
    [ -f "$object" ] || fail "$compiler has no $start"
    readelf -n "$object" | grep -q 'x86 feature: IBT, SHSTK' || cet=--nocfprotection
done
(cd "$work/root" && find . -type f | sort) | while read -r path; do
    if file -b "$work/root/$path" | grep -q '^ELF'; then echo "${path#./}"; fi
done >"$work/elves"
[ -s "$work/elves" ] || fail "no ELF file found"
(cd "$work/root" && hardening-check $cet $(cat "$work/elves")) >"$work/hardening" ||
    { cat "$work/hardening"; fail "hardening-check"; }
# Fortify may be "unknown" for a file that calls none of the libc functions
# with a checked variant: it has nothing to fortify. Stack clash protection
# must be a "yes": the tool says "unknown" of a file built without it too.
if grep ': unknown' "$work/hardening" |
    grep -v -e 'Fortify Source functions: unknown, no protectable libc functions used'; then
    cat "$work/hardening"
    fail "hardening-check cannot tell"
fi
cat "$work/hardening"
echo "check-package: $(basename "$deb") passed"
