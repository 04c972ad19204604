# Pulled out while erasing, plugged in again: the terminal finishes the update
# from the half-written instrument.
scenario_main() {
    unplug_then_finish_in_terminal CReqErase 5
}
