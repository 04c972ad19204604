# An instrument that another program holds (here the updater's own window
# of another user): the terminal says the instrument is in use and ends.
scenario_main() {
    gadget_start
    install_package
    Xvfb :2 -screen 0 800x600x24 -nolisten tcp >"$work/xvfb-root.log" 2>&1 &
    wait_for 30 test -S /tmp/.X11-unix/X2 || fail "no display"
    DISPLAY=:2 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory tessaly-os-update --log "$work/holder.log" \
        >"$work/holder.out" 2>&1 &
    wait_for 60 grep -q '  versions  ' "$work/holder.log" || fail "the holder did not open the instrument"
    seat "tessaly-os-update --cli --wait 20"
    expect_rc 1
    expect_text "$both" "in use"
    expect_no_text "$out" "Update completed successfully."
}
