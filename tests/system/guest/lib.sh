# What scenarios are written with, sourced by run-scenario. Every check says
# what it looked for and what came, on the results port; `finish` reports
# the scenario as passed only when every check did.
work=/var/lib/tessaly-system
results_failed=0
gadget_pid=
seat_uid=$(id -u seat)

say() { echo "tessaly-system: $*"; }

fail() {
    say "FAILED: $*"
    results_failed=1
}

pass() { say "ok: $*"; }

finish() {
    [ -n "$gadget_pid" ] && kill "$gadget_pid" 2>/dev/null && wait "$gadget_pid" 2>/dev/null
    if [ "$results_failed" -eq 0 ]; then say "RESULT passed"; else say "RESULT failed"; fi
    sync
    systemctl --force --force poweroff
}

# The file a check is about, shown on the results port.
show() {
    local name=$1 file=$2
    echo "----- $name"
    sed 's/^/| /' "$file"
}

# artifact NAME FILE: the file goes to the host, which keeps it.
artifact() {
    say "artifact $1 begin"
    base64 -w 76 "$2"
    say "artifact $1 end"
}

# wait_for SECONDS COMMAND...: true once COMMAND succeeds.
wait_for() {
    local limit=$1
    shift
    local end=$((SECONDS + limit))
    until "$@"; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.1
    done
}

# --- the seat user ------------------------------------------------------

start_seat_agent() {
    mkdir -p /run/tessaly-system/seat-requests
    mkfifo -m 0600 /run/tessaly-system/seat-requests/queue
    chown -R seat /run/tessaly-system/seat-requests
    install -m 0755 "$work/guest/seat-agent" /run/tessaly-system/seat-agent
    wait_for 60 seat_session_active || fail "the seat user has no active session on seat0"
}

seat_session_active() {
    loginctl show-seat seat0 -p ActiveSession 2>/dev/null | grep -q 'ActiveSession=.' &&
        [ "$(loginctl show-session "$(loginctl show-seat seat0 -p ActiveSession --value)" -p Name --value)" = seat ]
}

# seat COMMAND [SECONDS]: runs the shell command as the seat user in its
# session and waits for it; leaves $rc, and its output in $out and $err
# (files), and both together, as a terminal shows them, in $both.
seat() {
    local request
    request=$(mktemp -d /run/tessaly-system/seat-requests/request.XXXXXX)
    printf '%s\n' "$1" >"$request/command"
    chown -R seat "$request"
    echo "$request" >/run/tessaly-system/seat-requests/queue
    wait_for "${2:-120}" test -f "$request/rc" || { fail "the seat user's command did not end: $1"; rc=-1; }
    rc=$(cat "$request/rc" 2>/dev/null || echo -1)
    out=$request/out
    err=$request/err
    both=$request/both
    cat "$out" "$err" >"$both"
    say "as the seat user: $1 (exit $rc)"
    show "standard output" "$out"
    show "standard error" "$err"
}

# --- checks -------------------------------------------------------------

expect_rc() {
    if [ "$rc" = "$1" ]; then pass "exit code $1"; else fail "exit code $rc, expected $1"; fi
}

# expect_text FILE TEXT: the text is in the file.
expect_text() {
    if grep -qF -- "$2" "$1"; then pass "'$2'"; else fail "no '$2' in $(basename "$1")"; fi
}

expect_no_text() {
    if grep -qF -- "$2" "$1"; then fail "'$2' in $(basename "$1")"; else pass "no '$2'"; fi
}

# --- the instrument -----------------------------------------------------

# gadget_start [FAULTS]: the simulated instrument on the USB bus, as a
# gadget through dummy_hcd, with the faults and timing given.
gadget_start() {
    "$work/bin/tessaly-gadget" ${1:+--simulate="$1"} >"$work/gadget.log" 2>&1 &
    gadget_pid=$!
    gadget_wait_on_bus 1 || fail "the instrument did not come onto the bus"
}

# gadget_appeared COUNT [STATE]: the instrument has come onto the bus COUNT
# times (in STATE, e.g. "OS 108.362").
gadget_appeared() { [ "$(grep -c "^on the bus: ${2:-}" "$work/gadget.log")" -ge "$1" ]; }

# gadget_wait_on_bus COUNT [STATE [SECONDS]]: until it has appeared COUNT
# times (in STATE) and udev has handled the device.
gadget_wait_on_bus() {
    wait_for "${3:-60}" gadget_appeared "$1" "${2:-}" || return 1
    wait_for 20 instrument_node >/dev/null && udevadm settle
}

gadget_unplug() { kill -USR1 "$gadget_pid"; }
gadget_off_bus() { tail -n 1 "$work/gadget.log" | grep -q '^off the bus'; }
gadget_plug() { kill -USR2 "$gadget_pid"; }
gadget_log() { show "instrument" "$work/gadget.log"; }

# The device node of the instrument on the host side, when it is there.
instrument_node() {
    local device
    for device in /sys/bus/usb/devices/*; do
        [ "$(cat "$device/idVendor" 2>/dev/null)" = 3a7e ] || continue
        echo "/dev/bus/usb/$(printf %03d "$(cat "$device/busnum")")/$(printf %03d "$(cat "$device/devnum")")"
        return 0
    done
    return 1
}

# --- the package --------------------------------------------------------

# install_package [FOLDER]: the window's and the terminal's packages from
# FOLDER of the payload (debs, or newer for the upgrade).
install_package() {
    local folder=$work/${1:-debs}
    if dpkg -i "$folder"/*.deb >"$work/dpkg.log" 2>&1; then
        pass "dpkg -i $(cd "$folder" && echo *.deb)"
    else
        fail "dpkg -i $(cd "$folder" && echo *.deb)"
        show "dpkg" "$work/dpkg.log"
    fi
    udevadm settle
}

# unpack_packages DIR: the packages' files below DIR, not installed.
unpack_packages() {
    local deb
    for deb in "$work"/debs/*.deb; do
        dpkg-deb -x "$deb" "$1"
    done
}

remove_package() {
    if dpkg -r tessaly-os-update tessaly-os-update-cli >"$work/dpkg.log" 2>&1; then
        pass "dpkg -r"
    else
        fail "dpkg -r"
    fi
    show "dpkg -r" "$work/dpkg.log"
    udevadm settle
}

# --- the program ----------------------------------------------------------

# request_number CLASS NTH: the number (from 1) of the NTH request of that
# message class in a whole update, as the installed program makes them
# against its own simulated instrument: what the instrument's unplug=N
# counts.
request_number() {
    if [ ! -s "$work/requests" ]; then
        tessaly-os-update --cli --verbose --wait 20 --simulate=erase-ms=0,write-kbps=0,reboot-ms=0 2>&1 |
            sed -n 's/^[0-9:.]* sent \(C[A-Za-z]*\).*/\1/p' >"$work/requests"
    fi
    awk -v class="$1" -v nth="$2" '$0 == class && ++n == nth { print NR; exit }' "$work/requests"
}

# seat_background NAME COMMAND: starts the command as the seat user in its
# session and returns; its output goes to ~/NAME.out, its exit code to
# ~/NAME.rc when it ends.
seat_background() {
    seat "($2 >~/$1.out 2>&1 </dev/null; echo \$? >~/$1.rc) >/dev/null 2>&1 &"
}

# seat_wait NAME [SECONDS]: waits for the command started as NAME; leaves
# $rc and its output in $out.
seat_wait() {
    wait_for "${2:-180}" test -f "/home/seat/$1.rc" || fail "'$1' did not end within ${2:-180} s"
    rc=$(cat "/home/seat/$1.rc" 2>/dev/null || echo -1)
    out=/home/seat/$1.out
    say "'$1' ended (exit $rc)"
    show "$1" "$out"
}

# --- the window -----------------------------------------------------------

window_log=/home/seat/window.log
display=:1

# window_start: the seat user's display (Xvfb, its screen kept as a file
# for screenshots) and the program's window on it, with its session log.
window_start() {
    seat "mkdir -p ~/screen && (Xvfb $display -screen 0 800x600x24 -fbdir ~/screen -nolisten tcp >~/xvfb.log 2>&1 </dev/null &)"
    wait_for 30 test -S /tmp/.X11-unix/X${display#:} || fail "no display"
    seat_background window "env DISPLAY=$display NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory tessaly-os-update --log $window_log"
}

# The window's session log has this many entries of the kind (the word
# after the time stamp, or after the process that follows it).
window_logged() {
    local count
    count=$(awk -v kind="$1" '$2 == kind || $3 == kind { n++ } END { print n + 0 }' "$window_log" 2>/dev/null)
    [ "${count:-0}" -ge "$2" ]
}

# window_wait_versions COUNT: the window has heard the instrument's versions
# COUNT times (it found the instrument and may update it).
window_wait_versions() {
    wait_for "${2:-60}" window_logged versions "$1" || fail "the window did not find the instrument ($1)"
}

# window_key KEY: a key pressed on the window, through the X server.
window_key() {
    seat "DISPLAY=$display xdotool search --sync --onlyvisible --name 'Tessaly' windowfocus --sync key $1"
}

# window_screenshot NAME: the display as a PNG, kept by the host.
window_screenshot() {
    xwdtopnm /home/seat/screen/Xvfb_screen0 2>/dev/null | pnmtopng >"$work/$1" 2>/dev/null &&
        artifact "$1" "$work/$1" || fail "no screenshot"
}

window_show_log() { show "the window's session log" "$window_log"; }

# --- interrupted updates --------------------------------------------------

# unplug_then_finish_in_terminal CLASS NTH: the instrument is pulled out on
# receiving the NTH request of CLASS; the terminal reports the failure; once
# it is plugged in again, half-written, a second run finishes the update.
unplug_then_finish_in_terminal() {
    install_package
    local number
    number=$(request_number "$1" "$2")
    say "the instrument is unplugged at request $number (the $2th $1)"
    gadget_start "unplug=$number"
    seat "tessaly-os-update --cli --wait 30" 300
    expect_rc 1
    expect_no_text "$out" "Update completed successfully."
    gadget_plug
    gadget_wait_on_bus 2 "update program" || fail "the instrument did not come back in its update program"
    seat "tessaly-os-update --cli --wait 30" 300
    expect_rc 0
    expect_text "$out" "Update completed successfully."
    expect_text "$work/gadget.log" "on the bus: OS 108.362"
    gadget_log
}

# unplug_then_finish_in_window CLASS NTH: the same in the window, whose
# button sends the OS again once the instrument is back.
unplug_then_finish_in_window() {
    install_package
    local number
    number=$(request_number "$1" "$2")
    say "the instrument is unplugged at request $number (the $2th $1)"
    gadget_start "unplug=$number"
    window_start
    window_wait_versions 1
    window_key Return
    wait_for 120 gadget_off_bus || fail "the instrument was not unplugged"
    wait_for 30 window_logged disconnect 2 || fail "the window did not see the instrument go"
    sleep 1
    window_screenshot "window-unplugged-$1.png"
    gadget_plug
    window_wait_versions 2
    window_key Return
    gadget_wait_on_bus 1 "OS 108.362" 120 || fail "the instrument did not come back with the new OS"
    wait_for 60 grep -qF "Update completed successfully." "$window_log" || fail "no success in the window"
    window_show_log
    gadget_log
}
