#!/usr/bin/env bash
# Builds and runs every test: a plain build, then the same tests with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the threaded tests with
# ThreadSanitizer. Exits non-zero on any failure; the last line sums it up.
set -uo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
tessaly_ensure_packages || { echo "test.sh: could not install the packages"; exit 1; }

jobs=$(nproc)
total_passed=0
total_failed=0
failed_stages=()

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:verify_asan_link_order=0
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

# stage NAME BUILD_DIR CTEST_ARGS -- CMAKE_ARGS...
stage() {
    local name=$1 dir=$2 ctest_args=$3
    shift 4
    echo "== $name: configuring and building in $dir"
    mkdir -p "$dir"
    if ! cmake -S . -B "$dir" -G Ninja "$@" >"$dir/configure.log" 2>&1; then
        cat "$dir/configure.log"
        failed_stages+=("$name (configure)")
        return
    fi
    local targets=()
    if [ -n "$ctest_args" ]; then
        # Build only the test binaries this stage runs (test name = target name).
        mapfile -t targets < <(ctest --test-dir "$dir" -N $ctest_args | sed -n 's/^ *Test *#[0-9]*: //p')
        if [ ${#targets[@]} -eq 0 ]; then
            echo "== $name: no tests selected"
            return
        fi
        targets=(--target "${targets[@]}")
    fi
    if ! cmake --build "$dir" -j "$jobs" "${targets[@]}"; then
        failed_stages+=("$name (build)")
        return
    fi
    echo "== $name: running tests"
    local log="$dir/ctest.log"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" $ctest_args 2>&1 | tee "$log"
    local summary passed failed
    summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
    if [ -z "$summary" ]; then
        failed_stages+=("$name (no test summary)")
        return
    fi
    failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
    passed=$(( $(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary") - failed ))
    total_passed=$((total_passed + passed))
    total_failed=$((total_failed + failed))
    [ "$failed" -eq 0 ] || failed_stages+=("$name")
}

stage "plain" build "" -- -DCMAKE_BUILD_TYPE=RelWithDebInfo
stage "asan+ubsan" build-asan "" -- -DCMAKE_BUILD_TYPE=Debug -DTESSALY_SANITIZE=address,undefined
stage "tsan" build-tsan "-L threaded" -- -DCMAKE_BUILD_TYPE=Debug -DTESSALY_SANITIZE=thread

if [ ${#failed_stages[@]} -ne 0 ]; then
    echo "failed stages: ${failed_stages[*]}"
    echo "test.sh: $total_passed passed, $total_failed failed"
    exit 1
fi
echo "test.sh: $total_passed passed, $total_failed failed"
