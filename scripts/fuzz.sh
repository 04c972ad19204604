#!/usr/bin/env bash
# Builds one fuzz target with clang and libFuzzer and runs it.
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]   e.g. scripts/fuzz.sh fuzz_frames 60
#   FUZZ_JOBS=4 scripts/fuzz.sh ...                           at most 4 build jobs
# The corpus grows in fuzz-corpus/TARGET, starting from the target's seeds in
# tests/fuzz/seeds/NAME (TARGET without its fuzz_ prefix); findings land in
# fuzz-findings/. Each target's inputs may grow to the size of what it stands
# for: a whole frame, a whole OS image, a whole update. Targets whose inputs
# are words (options, faults, manifests) get a dictionary of them from
# tests/fuzz/dictionaries/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
    echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]" >&2
    exit 2
fi
target=$1
seconds=$2
shift 2
dir=build-fuzz
# Campaigns of several targets start at once: one builds at a time, the
# others then find their target built. FUZZ_JOBS bounds the build's jobs.
mkdir -p "$dir"
(
    flock 9
    CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTESSALY_FUZZ=ON -DTESSALY_TESTS=ON >/dev/null
    cmake --build "$dir" -j "${FUZZ_JOBS:-$(nproc)}" --target "$target"
) 9>"$dir/.build-lock"
mkdir -p "fuzz-corpus/$target" fuzz-findings
binary=$(find "$dir" -type f -name "$target" -perm -u+x | head -n 1)
seeds=(tests/fuzz/seeds/${target#fuzz_})
[ -d "${seeds[0]}" ] || seeds=()
case $target in
    fuzz_frames) max_len=49152 ;;           # the largest bulk transfer the host reads
    fuzz_osimage)
        max_len=2097152                     # a whole OS image; the program's own one seeds it
        cmake --build "$dir" --target tessaly_reference_image
        # libFuzzer takes directories: the image alone in one of its own.
        mkdir -p "$dir/osimage-seed"
        cp "$dir/osimage/reference/tessaly-os.bin" "$dir/osimage-seed/"
        seeds+=("$dir/osimage-seed") ;;
    fuzz_inf) max_len=65536 ;;              # a whole driver package's INF file
    fuzz_replies) max_len=65536 ;;          # a whole update, and a largest frame besides
    fuzz_identification) max_len=4096 ;;    # every descriptor and answer of one device
    fuzz_hex_lines) max_len=147456 ;;       # the largest bulk transfer as hex, a blank after each byte
    fuzz_manifest) max_len=16384 ;;         # a manifest of four entries and sixteen sections each
    fuzz_session_log) max_len=65536 ;;      # texts of any length
    fuzz_interface_path) max_len=64 ;;      # seven hubs deep, with leading zeros
    *) max_len=4096 ;;
esac
# The words of the option and fault lists and of manifests, which random
# bytes rarely spell.
dictionary=tests/fuzz/dictionaries/${target#fuzz_}.dict
[ -f "$dictionary" ] && set -- -dict="$dictionary" "$@"
"$binary" -max_len="$max_len" -max_total_time="$seconds" -artifact_prefix=fuzz-findings/ -print_final_stats=1 \
    "$@" "fuzz-corpus/$target" "${seeds[@]}"
