# Removing the packages while an update writes leaves the update alone: the
# removal does not switch off the port of an instrument a program holds, it
# says so, and the running program finishes. Run by root, whose access does
# not come from the rule the removal takes away, so that the update can
# still check the new OS afterwards. The instrument's flash is slow here, so
# that the removal is over before the image is written.
scenario_main() {
    gadget_start "write-kbps=128"
    mkdir -p /opt/unpacked
    unpack_packages /opt/unpacked
    install_package
    (HOME=$work XDG_STATE_HOME=$work/state /opt/unpacked/usr/bin/tessaly-os-update --cli --wait 30 \
        >"$work/update.out" 2>&1 </dev/null; echo $? >"$work/update.rc") &
    wait_for 120 grep -q "Sending update" "$work/update.out" || fail "the update did not reach the sending"
    remove_package
    expect_text "$work/dpkg.log" "a program is using the Tessaly; it keeps its access until it is unplugged"
    if grep -q "Restarting" "$work/update.out"; then
        fail "the removal ended after the image was written: it did not overlap the writing"
    else
        pass "the removal ended while the image was being written"
    fi
    wait_for 180 test -f "$work/update.rc" || fail "the update did not end within 180 s"
    rc=$(cat "$work/update.rc")
    show "update" "$work/update.out"
    expect_rc 0
    expect_text "$work/update.out" "Update completed successfully."
    gadget_log
}
