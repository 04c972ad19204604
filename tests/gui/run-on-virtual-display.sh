#!/usr/bin/env bash
# Runs one GUI test program on a virtual X display of its own, so parallel
# runs never share one, and stops the display afterwards.
#   run-on-virtual-display.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
# The display server reads the home too: it gets this one from the start.
mkdir -p "$work/config/gtk-3.0"
export XDG_CONFIG_HOME="$work/config" HOME="$work"
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "run-on-virtual-display: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi

# Quiet, fast and the same on every machine: no accessibility bus, no
# settings daemon, no GL, one theme, no animations.
printf '[Settings]\ngtk-enable-animations=0\n' >"$work/config/gtk-3.0/settings.ini"
export DISPLAY=":$(head -n 1 "$work/display")"
export GDK_BACKEND=x11 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory GDK_GL=disable GTK_THEME=Adwaita
# A look other than the plain one, as a user may have set it (ctest names it
# in TESSALY_TEST_LOOK): a larger text size, a screen at double scale, the
# dark theme, or a screen reader's accessibility bus on a session bus of the
# run's own (which ends with it, and the accessibility daemons with it).
accessible=
case "${TESSALY_TEST_LOOK:-}" in
"" | text-1.0) ;;
text-*) export GDK_DPI_SCALE="${TESSALY_TEST_LOOK#text-}" ;;
double) export GDK_SCALE=2 ;;
dark) export GTK_THEME=Adwaita:dark ;;
accessible)
    unset NO_AT_BRIDGE
    accessible=1
    ;;
*)
    echo "run-on-virtual-display: unknown look $TESSALY_TEST_LOOK" >&2
    exit 1
    ;;
esac
export LSAN_OPTIONS="suppressions=$here/lsan-toolkit.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
if [ -n "$accessible" ]; then
    dbus-run-session -- "$@"
else
    "$@"
fi
