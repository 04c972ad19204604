# Pulled out while sending, plugged in again: the terminal finishes the update
# from the half-written instrument.
scenario_main() {
    unplug_then_finish_in_terminal CReqXfrData 10
}
