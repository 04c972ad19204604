#!/usr/bin/env bash
# Checks the shape of the code, then builds and runs every test: a plain build, then the same tests with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the threaded tests with
# ThreadSanitizer; then builds the libraries that hold locks with clang's
# thread-safety analysis; then boots the package on a real Debian in QEMU
# guests, with the instrument on the kernel's own USB stack (the system
# stage, tests/system/). Exits non-zero on any failure; the last line sums it up.
# The tests never touch the machine's own places: the plain stage runs with
# them present holding an older driver and again holding the current one, the
# others with them absent (in a mount namespace, when run as root), and the
# machine's places must list the same before and after.
#   ./test.sh [STAGE [FILTER]]
#     STAGE   all (the default), plain, asan, tsan, thread-safety or system
#     FILTER  a regular expression over the ctest entries, which are named
#             BINARY.Suite.Case: 'engine_tests', 'SessionLog', 'EngineTest.AFull'
#             (in the system stage: over the scenarios' names, 'unplug')
# e.g. ./test.sh plain 'protocol_core_tests.*Crc'
set -uo pipefail
cd "$(dirname "$0")"

# usage [EXIT_CODE]: 0 for --help (on standard output), 2 for a mistake.
usage() {
    if [ "${1:-2}" -eq 0 ]; then
        sed -n 's/^#   //p; s/^#     //p' "$0" | sed -n '1,5p'
    else
        sed -n 's/^#   //p; s/^#     //p' "$0" | sed -n '1,5p' >&2
    fi
    exit "${1:-2}"
}
selected=${1:-all}
filter=${2:-}
case $selected in
    all | plain | asan | tsan | thread-safety | system) ;;
    -h | --help) usage 0 ;;
    *) echo "test.sh: unknown stage '$selected'" >&2; usage ;;
esac
[ $# -le 2 ] || usage
source scripts/deps.sh
tessaly_ensure_packages || { echo "test.sh: could not install the packages"; exit 1; }
source scripts/system-places.sh
tessaly_places_exclude_build .
places_before=$(mktemp)
trap 'rm -f "$places_before"' EXIT
tessaly_places_listing >"$places_before"

jobs=$(nproc)
total_passed=0
total_failed=0
failed_stages=()
expected_failures=()

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:verify_asan_link_order=0
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

# build_stage NAME BUILD_DIR BUILD_TARGET -- CMAKE_ARGS...
# Configures and builds only: a failure to compile fails the stage.
# BUILD_TARGET empty: everything.
build_stage() {
    local name=$1 dir=$2 target=$3
    shift 4
    echo "== $name: configuring and building in $dir"
    mkdir -p "$dir"
    if ! cmake -S . -B "$dir" -G Ninja "$@" >"$dir/configure.log" 2>&1; then
        cat "$dir/configure.log"
        failed_stages+=("$name (configure)")
        return 1
    fi
    if ! cmake --build "$dir" -j "$jobs" ${target:+--target "$target"}; then
        failed_stages+=("$name (build)")
        return 1
    fi
}

# stage NAME BUILD_DIR BUILD_TARGET LABEL PLACES -- CMAKE_ARGS...
# Builds as build_stage does, then runs the tests once with the machine's
# places in each of PLACES (absent, older or current, comma-separated; see
# scripts/system-places.sh). LABEL empty: every test.
stage() {
    local name=$1 dir=$2 target=$3 label=$4 places=$5
    shift 6
    build_stage "$name" "$dir" "$target" -- "$@" || return
    local mode
    for mode in ${places//,/ }; do
        echo "== $name: running tests"
        local log="$dir/ctest-$mode.log"
        tessaly_with_places "$mode" "$dir" \
            ctest --test-dir "$dir" --output-on-failure -j "$jobs" ${label:+-L "$label"} ${filter:+-R "$filter"} 2>&1 |
            tee "$log"
        grep -q '^system places: the tests changed' "$log" && failed_stages+=("$name (changed the machine's places)")
        local summary passed failed
        summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
        if [ -z "$summary" ]; then
            if [ -n "$filter" ] && grep -q 'No tests were found' "$log"; then
                echo "== $name: no test matches '$filter'"
                return
            fi
            failed_stages+=("$name (no test summary)")
            return
        fi
        failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
        passed=$(( $(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary") - failed ))
        total_passed=$((total_passed + passed))
        total_failed=$((total_failed + failed))
        [ "$failed" -eq 0 ] || failed_stages+=("$name (places $mode)")
    done
}

# system_stage: the package from the plain build on a real Debian in QEMU
# guests; built first when the plain stage did not run. Its scenarios count
# as tests.
system_stage() {
    local log=build/system-stage.log
    if [ "$selected" = system ]; then
        build_stage "plain" build "" -- -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_WERROR=ON || return
    fi
    [ -x build/app/tessaly-os-update ] || { failed_stages+=("system (no plain build)"); return; }
    echo "== system: the package on Debian in QEMU guests, the instrument on the kernel's USB stack"
    python3 tests/system/run.py build ${filter:+"$filter"} 2>&1 | tee "$log"
    local summary passed failed
    summary=$(grep -E '^system: [0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)
    if [ -z "$summary" ]; then
        failed_stages+=("system (no summary)")
        return
    fi
    passed=$(sed -E 's/^system: ([0-9]+) passed.*/\1/' <<<"$summary")
    failed=$(sed -E 's/.* ([0-9]+) failed$/\1/' <<<"$summary")
    total_passed=$((total_passed + passed))
    total_failed=$((total_failed + failed))
    [ "$failed" -eq 0 ] || failed_stages+=("system")
    mapfile -t expected_failures < <(grep '^system: expected to fail: ' "$log")
}

runs() { [ "$selected" = all ] || [ "$selected" = "$1" ]; }
# The shape of the code, in seconds, before anything is built.
if [ -z "$filter" ]; then
    echo "== format"
    scripts/check-format.sh || failed_stages+=("format")
fi
runs plain && stage "plain" build "" "" older,current -- -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_WERROR=ON
runs asan && stage "asan+ubsan" build-asan "" "" absent -- -DCMAKE_BUILD_TYPE=Debug -DTESSALY_SANITIZE=address,undefined -DTESSALY_WERROR=ON
runs tsan && stage "tsan" build-tsan tests_threaded threaded absent -- -DCMAKE_BUILD_TYPE=Debug -DTESSALY_SANITIZE=thread -DTESSALY_WERROR=ON
runs thread-safety && build_stage "thread-safety" build-tsa locking_libraries -- -DCMAKE_CXX_COMPILER=clang++ \
    -DTESSALY_THREAD_SAFETY=ON -DTESSALY_TESTS=OFF
runs system && system_stage

if ! tessaly_places_listing | diff -u "$places_before" - >"$places_before.changes"; then
    echo "test.sh: the machine's places changed during the run (anything else running here, an apt install say, shows too):"
    head -n 40 "$places_before.changes"
    failed_stages+=("the machine's places")
fi
rm -f "$places_before.changes"

if [ -n "$filter" ] && [ "$selected" != thread-safety ] && [ $((total_passed + total_failed)) -eq 0 ] &&
    [ ${#failed_stages[@]} -eq 0 ]; then
    echo "test.sh: no test matches '$filter'"
    exit 1
fi
[ ${#expected_failures[@]} -eq 0 ] || printf '%s\n' "${expected_failures[@]}"
if [ ${#failed_stages[@]} -ne 0 ]; then
    echo "failed stages: ${failed_stages[*]}"
    echo "test.sh: $total_passed passed, $total_failed failed"
    exit 1
fi
echo "test.sh: $total_passed passed, $total_failed failed"
