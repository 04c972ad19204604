#!/usr/bin/env bash
# Builds one fuzz target with clang and libFuzzer and runs it.
#   scripts/fuzz.sh TARGET SECONDS     e.g. scripts/fuzz.sh fuzz_frames 60
# The corpus grows in fuzz-corpus/TARGET, starting from the target's seeds in
# tests/fuzz/seeds/NAME (TARGET without its fuzz_ prefix); findings land in
# fuzz-findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 2 ]; then
    echo "usage: scripts/fuzz.sh TARGET SECONDS" >&2
    exit 2
fi
target=$1
seconds=$2
dir=build-fuzz
CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSALY_FUZZ=ON -DTESSALY_TESTS=ON >/dev/null
cmake --build "$dir" -j "$(nproc)" --target "$target"
mkdir -p "fuzz-corpus/$target" fuzz-findings
binary=$(find "$dir" -type f -name "$target" -perm -u+x | head -n 1)
seeds=tests/fuzz/seeds/${target#fuzz_}
[ -d "$seeds" ] || seeds=
"$binary" -max_total_time="$seconds" -artifact_prefix=fuzz-findings/ -print_final_stats=1 \
    "fuzz-corpus/$target" $seeds
