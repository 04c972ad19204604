# With the package's rule installed, a user who is not at the seat and not
# in plugdev is refused; what the program says must be to join plugdev, not
# to install the rule that is there.
scenario_main() {
    gadget_start
    install_package
    useradd --create-home --user-group remote
    runuser -u remote -- tessaly-os-update --list >"$work/list.out" 2>&1
    rc=$?
    show "--list as a user away from the seat" "$work/list.out"
    expect_rc 0
    expect_text "$work/list.out" "$(instrument_node)"
    expect_text "$work/list.out" "plugdev"
    expect_no_text "$work/list.out" "korvel-driver-installer"
}
