# The computer sleeps and wakes with the window open: the window finds the
# instrument again and can update it.
scenario_main() {
    gadget_start
    install_package
    window_start
    window_wait_versions 1
    say "suspending"
    systemctl suspend
    wait_for 60 journal_has "PM: suspend exit" || fail "the guest did not wake"
    window_wait_versions 2
    window_key Return
    gadget_wait_on_bus 1 "OS 108.362" 120 || fail "the instrument did not come back with the new OS"
    wait_for 60 grep -qF "Update completed successfully." "$window_log" || fail "no success in the window"
    window_show_log
}

journal_has() { journalctl -k --no-pager | grep -qF "$1"; }
