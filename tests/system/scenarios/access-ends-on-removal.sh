# The package gives the seat user the instrument; removing it takes it away
# at once, with the instrument still plugged in.
scenario_main() {
    gadget_start
    mkdir -p /opt/unpacked
    unpack_packages /opt/unpacked
    install_package
    seat "/opt/unpacked/usr/bin/tessaly-os-update --list"
    expect_rc 0
    expect_text "$out" "TSY-0245-0001"
    local before
    before=$(instrument_node)
    remove_package
    # The removal plugs the instrument in anew, as a new device node.
    wait_for 20 node_changed "$before" || fail "the instrument did not come back as a new device"
    udevadm settle
    node=$(instrument_node)
    getfacl -p "$node"
    seat "/opt/unpacked/usr/bin/tessaly-os-update --list"
    expect_text "$both" "$node"
    expect_text "$both" "korvel-driver-installer"
    expect_no_text "$both" "TSY-0245-0001"
}

node_changed() {
    local now
    now=$(instrument_node) && [ "$now" != "$1" ]
}
