#!/usr/bin/env bash
# Runs one GUI test program on a headless Wayland compositor of its own
# (weston's headless backend, which gives its clients no seat: no keyboard,
# no pointer) and stops the compositor afterwards. Without weston the
# program runs on a virtual X display instead, where its cases skip.
#   run-on-wayland.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v weston >/dev/null; then
    exec "$here/run-on-virtual-display.sh" "$@"
fi
work=$(mktemp -d)
mkdir -p "$work/config/gtk-3.0" "$work/runtime"
chmod 0700 "$work/runtime"
export XDG_CONFIG_HOME="$work/config" HOME="$work" XDG_RUNTIME_DIR="$work/runtime"
weston_pid=
cleanup() {
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# --debug lets weston-screenshooter take the tests' screenshots.
weston --no-config --backend=headless-backend.so --use-pixman --debug --width=1024 --height=768 --idle-time=0 \
    --socket=wayland-test >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/wayland-test" ] && break
    sleep 0.1
done
if [ ! -S "$XDG_RUNTIME_DIR/wayland-test" ]; then
    echo "run-on-wayland: weston did not start" >&2
    cat "$work/weston.log" >&2
    exit 1
fi

printf '[Settings]\ngtk-enable-animations=0\n' >"$work/config/gtk-3.0/settings.ini"
unset DISPLAY
# A path: each test process gets a runtime directory of its own.
export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/wayland-test" GDK_BACKEND=wayland
export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory GDK_GL=disable GTK_THEME=Adwaita
export LSAN_OPTIONS="suppressions=$here/lsan-toolkit.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
"$@"
