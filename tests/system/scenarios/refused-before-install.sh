# Before the package is installed the seat user may not open the
# instrument: the program names the device and the command that installs
# the access rule.
scenario_main() {
    gadget_start
    mkdir -p /opt/unpacked
    unpack_packages /opt/unpacked
    node=$(instrument_node)
    seat "/opt/unpacked/usr/bin/tessaly-os-update --cli --wait 20"
    expect_rc 1
    expect_text "$both" "$node"
    expect_text "$both" "korvel-driver-installer"
    seat "/opt/unpacked/usr/bin/tessaly-os-update --list"
    expect_text "$both" "$node"
    expect_text "$both" "korvel-driver-installer"
}
