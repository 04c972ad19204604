#!/usr/bin/env bash
# check-clean-root.sh BUILD_DIR SOURCE_DIR
# The packages in a clean Debian root, made with mmdebstrap from the
# machine's apt sources (nothing of the machine's own system changes): how
# many packages each brings in, and that the terminal package brings no GTK
# or X library; then, for real, install, reinstall (an upgrade),
# reconfigure, remove and purge, each maintainer script saying one line and
# keeping its steps in the installer's log; the library in the loader's
# cache after install and gone after purge (its ldconfig trigger); the
# terminal front end updating a simulated instrument with no GUI library
# installed, and `tessaly-os-update --cli` once the window's package is in;
# the RPM's scriptlets run on the same files.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "check-clean-root: $*" >&2
    exit 1
}
mkdir -p "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
cpack -G RPM --config "$build/CPackConfig.cmake" -B "$work/rpm" >>"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack -G RPM failed"; }
rm -rf "$work/packages/_CPack_Packages"
cli_rpm=$(ls "$work"/rpm/tessaly-os-update-cli-*.rpm)
for tag in POSTIN:post PREUN:preun POSTUN:postun; do
    rpm -qp --queryformat "%{${tag%%:*}}" "$cli_rpm" >"$work/packages/${tag#*:}.sh"
done

# What runs inside the root, as root there. Each check says what it found
# when it fails.
cat >"$work/packages/steps.sh" <<'EOF'
#!/bin/sh
set -eu
version=$1
cd /tmp/packages
fail() { echo "in the clean root: $*" >&2; exit 1; }
export DEBIAN_FRONTEND=noninteractive
deb() { echo "./$1_${version}_$(dpkg --print-architecture).deb"; }
log=/var/log/korvel/driver-installer.log
installed="korvel-driver-installer: the Korvel USB Driver is installed; udev is not running, so the rules take effect when it next starts (log: $log)"
removed="korvel-driver-installer: the Korvel USB Driver is removed (log: $log)"

# What apt would bring in for each package (with its recommends, as apt
# installs them by default, and without), in this root as mmdebstrap left it
# (which turns the recommends off).
count() {
    recommends=$1
    shift
    apt-get install -s -q -o APT::Install-Recommends="$recommends" "$@" | sed -n 's/^Inst \([^ ]*\) .*/\1/p' |
        grep -v -e '^tessaly-os-update' -e '^libkorveldrivertools' || true
}
count true "$(deb tessaly-os-update-cli)" >/tmp/cli.with
count false "$(deb tessaly-os-update-cli)" >/tmp/cli.without
count true "$(deb tessaly-os-update-cli)" "$(deb tessaly-os-update)" >/tmp/window.with
count false "$(deb tessaly-os-update-cli)" "$(deb tessaly-os-update)" >/tmp/window.without
echo "packages brought in: tessaly-os-update-cli $(wc -l </tmp/cli.with) ($(wc -l </tmp/cli.without) without recommends)," \
     "tessaly-os-update $(wc -l </tmp/window.with) ($(wc -l </tmp/window.without) without recommends, tessaly-os-update-cli included)"
gui='^(libgtk|libgdk|libwxgtk|libx11|libxcb|libxext|libxrender|libxi6|libwayland|libegl|libgl1|libgles|libcairo|libpango|x11-|xkb-data)'
if grep -E "$gui" /tmp/cli.with; then fail "the terminal package brings in GUI libraries"; fi
grep -Eq "$gui" /tmp/window.with || fail "the window's package brings in no GUI library"

# dpkg's own lines, and apt's; what is left is what the maintainer scripts said.
said() {
    grep -v -E -e '^(Selecting previously unselected package|\(Reading database|Preparing to unpack|Unpacking|Setting up|Processing triggers|Removing|Purging|dpkg: warning: while removing .*, directory .* not empty)' "$1" || true
}
# one_line FILE EXPECTED: the scripts said exactly EXPECTED.
one_line() {
    [ "$(said "$1")" = "$2" ] || { cat "$1"; fail "expected the one line '$2', the scripts said: $(said "$1")"; }
}

apt-get install -y -q --no-install-recommends "$(deb tessaly-os-update-cli)" "$(deb libkorveldrivertools1)" \
    "$(deb libkorveldrivertools-dev)" >/tmp/apt.raw 2>&1 || { cat /tmp/apt.raw; fail "apt-get install"; }
# apt runs dpkg on a terminal of its own, which ends lines in CR LF.
tr -d '\r' </tmp/apt.raw >/tmp/apt.log
# apt says much of its own; of the scripts, the one line and none of the
# installer's steps.
[ "$(grep -cxF "$installed" /tmp/apt.log)" -eq 1 ] || { cat /tmp/apt.log; fail "the installation's line"; }
if grep -E 'Removing devices|AddInfPath|Added oem|Failed to send|udev is not running \(' /tmp/apt.log; then
    fail "the installation printed the installer's steps"
fi
# Not grep -q: stopping at the first match would fail the pipe (pipefail)
# with ldconfig's SIGPIPE.
ldconfig -p | grep 'libkorveldrivertools.so.1 ' >/dev/null || fail "after install the loader's cache lacks the library"
[ -f /var/lib/korvel/driver-store/oem0.inf ] || fail "the driver is not in the store"
if dpkg -l | grep -E '^ii +(libgtk|libwxgtk|libx11)'; then fail "GUI libraries got installed"; fi
tessaly-os-update-cli --simulate=reboot-ms=50 >/tmp/cli.log 2>&1 || { cat /tmp/cli.log; fail "tessaly-os-update-cli"; }
grep -q '^Update completed successfully.$' /tmp/cli.log || { cat /tmp/cli.log; fail "no update by the terminal front end"; }

dpkg -i "$(deb tessaly-os-update-cli)" >/tmp/reinstall.log 2>&1 || { cat /tmp/reinstall.log; fail "dpkg -i again"; }
one_line /tmp/reinstall.log "$installed"
[ -f /var/lib/korvel/driver-store/oem0.inf ] || fail "an upgrade took the driver out of the store"
dpkg-reconfigure tessaly-os-update-cli >/tmp/reconfigure.log 2>&1 || { cat /tmp/reconfigure.log; fail "dpkg-reconfigure"; }
one_line /tmp/reconfigure.log "$installed"
[ "$(grep -c '^== .* korvel-driver-installer install$' "$log")" -eq 3 ] || { cat "$log"; fail "the log lacks a run"; }
grep -q '^Added oem0.inf$' "$log" || { cat "$log"; fail "the log lacks the steps"; }
# A store that cannot be written: the one line names it, the package stays
# configured.
mv /var/lib/korvel /var/lib/korvel.kept && echo "a file" >/var/lib/korvel
dpkg-reconfigure tessaly-os-update-cli >/tmp/refused.log 2>&1 || { cat /tmp/refused.log; fail "a failed registration failed the package"; }
one_line /tmp/refused.log "korvel-driver-installer: the driver package could not be added to the driver store /var/lib/korvel/driver-store (result 6) (log: $log)"
rm /var/lib/korvel && mv /var/lib/korvel.kept /var/lib/korvel

dpkg -r tessaly-os-update-cli >/tmp/remove.log 2>&1 || { cat /tmp/remove.log; fail "dpkg -r"; }
one_line /tmp/remove.log "$removed"
[ -z "$(ls /var/lib/korvel/driver-store)" ] || fail "the driver stays in the store after removal"
dpkg -P tessaly-os-update-cli >/tmp/purge.log 2>&1 || { cat /tmp/purge.log; fail "dpkg -P"; }
one_line /tmp/purge.log ""
[ ! -e /var/log/korvel ] && [ ! -e /var/lib/korvel ] || fail "a purge leaves $(ls -d /var/log/korvel /var/lib/korvel 2>/dev/null)"
dpkg -P libkorveldrivertools-dev libkorveldrivertools1 >/tmp/purge-library.log 2>&1 ||
    { cat /tmp/purge-library.log; fail "dpkg -P of the library"; }
if ldconfig -p | grep 'libkorveldrivertools'; then fail "after purge the loader's cache still has the library"; fi

# The RPM's scriptlets, on the files the Debian package installs: %post
# ($1 = 1, installed), %preun and %postun with one left (an upgrade) and
# with none (an erase).
dpkg -i "$(deb tessaly-os-update-cli)" >/tmp/again.log 2>&1 || { cat /tmp/again.log; fail "dpkg -i after purge"; }
one_line /tmp/again.log "$installed"
[ "$(sh post.sh 1 2>&1)" = "$installed" ] || fail "%post said $(sh post.sh 1 2>&1)"
[ "$(sh preun.sh 1 2>&1)" = "" ] && [ -f /var/lib/korvel/driver-store/oem0.inf ] || fail "%preun of an upgrade"
[ "$(sh postun.sh 1 2>&1)" = "" ] && [ -f "$log" ] || fail "%postun of an upgrade"
[ "$(sh preun.sh 0 2>&1)" = "$removed" ] || fail "%preun of an erase said $(sh preun.sh 0 2>&1)"
[ "$(sh postun.sh 0 2>&1)" = "" ] && [ ! -e /var/log/korvel ] || fail "%postun of an erase"

# The window's package brings the GUI; its program runs the terminal front
# end just the same.
apt-get install -y -q "$(deb tessaly-os-update-cli)" "$(deb tessaly-os-update)" >/tmp/window.log 2>&1 ||
    { cat /tmp/window.log; fail "apt-get install of the window's package"; }
tessaly-os-update --cli --simulate=reboot-ms=50 >/tmp/window-cli.log 2>&1 ||
    { cat /tmp/window-cli.log; fail "tessaly-os-update --cli"; }
grep -q '^Update completed successfully.$' /tmp/window-cli.log || { cat /tmp/window-cli.log; fail "no update by --cli"; }
echo "in the clean root: every step passed"
EOF

# The root is made, used and thrown away (format null); the hook runs the
# steps with the root's mounts and name resolution in place.
mmdebstrap --variant=minbase --format=null --quiet \
    --customize-hook="cp -r '$work/packages' \"\$1/tmp/packages\"" \
    --customize-hook="chroot \"\$1\" sh /tmp/packages/steps.sh '$version' >'$work/steps.log' 2>&1" \
    bookworm /dev/null >"$work/mmdebstrap.log" 2>&1 ||
    { cat "$work/mmdebstrap.log" "$work/steps.log" 2>/dev/null; fail "mmdebstrap or a step in the root failed"; }
cat "$work/steps.log"
