# A newer build of the package installed while an update writes leaves the
# update alone. The instrument's flash is slow here, so that the upgrade is
# over before the image is.
scenario_main() {
    gadget_start "write-kbps=128"
    install_package
    seat_background update "tessaly-os-update --cli --wait 30"
    wait_for 120 grep -q "Sending update" /home/seat/update.out || fail "the update did not reach the sending"
    install_package newer
    if grep -q "Restarting" /home/seat/update.out; then
        fail "the upgrade ended after the image was written: it did not overlap the writing"
    else
        pass "the upgrade ended while the image was being written"
    fi
    seat_wait update
    expect_rc 0
    expect_text "$out" "Update completed successfully."
    gadget_log
}
