# The window on a display of the seat user's: Update pressed with the
# keyboard, the update done and shown; the screenshot is kept.
scenario_main() {
    gadget_start
    install_package
    window_start
    window_wait_versions 1
    window_key Return
    gadget_wait_on_bus 1 "OS 108.362" 120 || fail "the instrument did not come back with the new OS"
    wait_for 60 grep -qF "Update completed successfully." "$window_log" || fail "no success in the window"
    sleep 1
    window_screenshot window-update-done.png
    window_show_log
    gadget_log
}
