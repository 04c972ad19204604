# --list as the seat user finds the instrument on the kernel's USB stack,
# through the package's rule and the seat's access, and tells who it is.
scenario_main() {
    gadget_start
    install_package
    seat "tessaly-os-update --list"
    expect_rc 0
    expect_text "$out" "TSY-0245-0001"
    expect_text "$out" "OS v1.07, build 340"
    getfacl -p "$(instrument_node)"
}
