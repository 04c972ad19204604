# A whole update as the seat user, whose access comes from the package's
# rule through the seat alone: both re-enumerations (into the update program
# and back into the new OS) and the version check at the end.
scenario_main() {
    gadget_start
    install_package
    seat "tessaly-os-update --cli --wait 30" 300
    expect_rc 0
    expect_text "$out" "Update completed successfully."
    gadget_log
    expect_text "$work/gadget.log" "on the bus: update program"
    expect_text "$work/gadget.log" "on the bus: OS 108.362"
    gadget_wait_on_bus 1 "OS 108.362"
    seat "tessaly-os-update --list"
    expect_rc 0
    expect_text "$out" "OS v1.08"
}
