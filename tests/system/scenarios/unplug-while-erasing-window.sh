# Pulled out while erasing, plugged in again: the window finishes the update
# from the half-written instrument.
scenario_main() {
    unplug_then_finish_in_window CReqErase 5
}
