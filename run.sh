#!/usr/bin/env bash
# Builds the project and runs the updater against a simulated instrument that
# is plugged in a moment after start: the window when a display is there,
# the terminal front end otherwise. Extra arguments go to the program, e.g.
#   ./run.sh --simulate=erase-nak=3
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
tessaly_ensure_packages

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target tessaly-os-update

program=build/app/tessaly-os-update
arguments=("$@")
[ ${#arguments[@]} -eq 0 ] && arguments=(--simulate)

# A local X display counts only when its socket is there; a remote one is
# left to the toolkit to try.
display_works() {
    [ -n "${WAYLAND_DISPLAY:-}" ] && return 0
    [ -n "${DISPLAY:-}" ] || return 1
    local number=${DISPLAY#*:}
    number=${number%%.*}
    case "$DISPLAY" in
        :* | unix:*) [ -S "/tmp/.X11-unix/X$number" ] ;;
        *) return 0 ;;
    esac
}

if display_works; then
    exec "$program" "${arguments[@]}"
fi
echo "run.sh: no display; running the terminal front end"
exec "$program" --cli "${arguments[@]}"
