# On a system without udevd (a container, a minimal system) an instrument
# plugged in after the program started is found all the same. The program
# runs as root there: without udev nothing gives anyone else the node.
scenario_main() {
    install_package
    systemctl stop systemd-udevd.service systemd-udevd-control.socket systemd-udevd-kernel.socket
    (tessaly-os-update --cli --wait 60 >"$work/update.out" 2>&1; echo $? >"$work/update.rc") &
    sleep 3
    "$work/bin/tessaly-gadget" >"$work/gadget.log" 2>&1 &
    gadget_pid=$!
    wait_for 90 test -f "$work/update.rc" || fail "the program did not end"
    rc=$(cat "$work/update.rc" 2>/dev/null)
    show "the program" "$work/update.out"
    expect_rc 0
    expect_text "$work/update.out" "Update completed successfully."
    # The instrument was there all along: --list reads the devices anew.
    tessaly-os-update --list >"$work/list.out" 2>&1
    show "--list" "$work/list.out"
    expect_text "$work/list.out" "TSY-0245-0001"
}
