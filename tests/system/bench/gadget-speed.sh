# The speed of an update over the kernel's USB stack (a benchmark, not a
# test): the sending phase through the gadget against the path's ceiling
# (a plain libusb writer keeping four transfers in flight on the same
# gadget), and the whole realistic update against the instrument's own
# bound. Three runs each; the lines starting "bench:" carry the numbers.
# Also, to tell latency from bandwidth: the writer with one transfer in
# flight, and the sending phase's time per request (each waits for its
# reply).
runs=3

# phases: the program's whole update (it prints the texts as it goes);
# leaves the seconds from start to success and of the sending phase.
phases() {
    local start now line sending=
    start=$EPOCHREALTIME
    while IFS= read -r line; do
        now=$EPOCHREALTIME
        case $line in
        "Sending update..."*) sending=$now ;;
        "Restarting..."*) sent=$now ;;
        "Update completed successfully."*) done_at=$now ;;
        esac
    done < <(seat_stream "tessaly-os-update --cli --reinstall --wait 30")
    whole_s=$(awk -v a="$start" -v b="$done_at" 'BEGIN { printf "%.3f", b - a }')
    sending_s=$(awk -v a="$sending" -v b="$sent" 'BEGIN { printf "%.3f", b - a }')
}

# seat_stream COMMAND: the command as the seat user, its output as it comes.
seat_stream() {
    local fifo=/run/tessaly-system/stream
    rm -f "$fifo" && mkfifo -m 0666 "$fifo"
    seat "($1 >$fifo 2>/dev/null </dev/null &)" >/dev/null
    cat "$fifo"
}

mean() { awk '{ sum += $1 } END { printf "%.3f", sum / NR }'; }

scenario_main() {
    install_package
    local image_bytes sectors bound
    image_bytes=$(stat -c %s "$work/tessaly-os.bin")

    gadget_start "erase-ms=0,write-kbps=0,reboot-ms=0"
    : >"$work/ceiling"
    for _ in $(seq $runs); do
        "$work/bin/bench_gadget_ceiling" 64 4 | tee -a "$work/ceiling.log" |
            sed -n 's/^ceiling_MB\/s: \([0-9.]*\).*/\1/p' >>"$work/ceiling"
    done
    "$work/bin/bench_gadget_ceiling" 16 1 | tee -a "$work/ceiling.log" |
        sed -n 's/^ceiling_MB\/s: \([0-9.]*\).*/\1/p' >"$work/ceiling-one"
    cat "$work/ceiling.log"
    : >"$work/sending"
    for _ in $(seq $runs); do
        phases
        awk -v bytes="$image_bytes" -v s="$sending_s" 'BEGIN { printf "%.3f\n", bytes / 1e6 / s }' >>"$work/sending"
        say "sending phase with an instrument that takes no time: $sending_s s"
    done
    kill "$gadget_pid" && wait "$gadget_pid"

    gadget_start
    : >"$work/whole"
    for _ in $(seq $runs); do
        phases
        echo "$whole_s" >>"$work/whole"
        say "realistic update: $whole_s s, sending $sending_s s"
    done
    # What the instrument itself needs, by its realistic settings: every
    # sector the image needs erased (40 ms each), the image written at 2048
    # KB/s, two reboots of 1.5 s, the engine's 50 ms pause after the last erase.
    sectors=$(((image_bytes + 65535) / 65536))
    bound=$(awk -v n="$sectors" -v b="$image_bytes" 'BEGIN { printf "%.3f", n * 0.040 + b / (2048 * 1024) + 3.0 + 0.050 }')

    local ceiling sending whole requests
    ceiling=$(mean <"$work/ceiling")
    sending=$(mean <"$work/sending")
    whole=$(mean <"$work/whole")
    request_number CReqXfrBegin 1 >/dev/null
    requests=$(sed -n '/^CReqXfrBegin$/,/^CReqXfrEnd$/p' "$work/requests" | wc -l)
    say "bench: ceiling_MB/s $ceiling"
    say "bench: ceiling_one_in_flight_MB/s $(cat "$work/ceiling-one")"
    say "bench: sending_requests $requests"
    say "bench: sending_ms_per_request $(awk -v b="$image_bytes" -v r="$sending" -v n="$requests" 'BEGIN { printf "%.2f", b / 1e6 / r / n * 1000 }')"
    say "bench: sending_MB/s $sending"
    say "bench: sending_ratio $(awk -v a="$sending" -v b="$ceiling" 'BEGIN { printf "%.2f", a / b }')"
    say "bench: whole_s $whole"
    say "bench: whole_bound_s $bound"
    say "bench: whole_ratio $(awk -v a="$whole" -v b="$bound" 'BEGIN { printf "%.2f", a / b }')"
}
