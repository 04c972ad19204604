# While the seat user's update writes, logind holds the program's lock on
# sleep; after it, the lock is gone.
scenario_main() {
    gadget_start
    install_package
    seat_background update "tessaly-os-update --cli --wait 30"
    gadget_wait_on_bus 1 "update program" || fail "the update did not start"
    systemd-inhibit --list --no-pager >"$work/inhibitors" 2>&1
    show "inhibitors during the update" "$work/inhibitors"
    expect_text "$work/inhibitors" "Tessaly OS Update"
    seat_wait update
    expect_rc 0
    expect_text "$out" "Update completed successfully."
    systemd-inhibit --list --no-pager >"$work/inhibitors" 2>&1
    show "inhibitors after the update" "$work/inhibitors"
    expect_no_text "$work/inhibitors" "Tessaly OS Update"
}
