#!/usr/bin/env bash
# Runs every fuzz target of build-fuzz at once, each for SECONDS seconds after it has gone over
# its corpus in tests/fuzz/<target>/corpus. New inputs go to build-fuzz/fuzz/<target>/found, never
# into the committed corpus; a finding is written to build-fuzz/fuzz/<target>/ and fails the run.
# Usage: scripts/run-fuzzers.sh SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?seconds}

targets=()
for dir in tests/fuzz/*/; do
    targets+=("$(basename "$dir")")
done

pids=()
for target in "${targets[@]}"; do
    out=build-fuzz/fuzz/$target
    mkdir -p "$out/found"
    ./build-fuzz/${target}_fuzz -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$out/" "$out/found" "tests/fuzz/$target/corpus" >"$out/log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    log=build-fuzz/fuzz/$target/log
    if wait "${pids[$i]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
        printf '%-18s clean: %s runs, %s per second\n' "$target" "$runs" "$speed"
    else
        echo "$target: FINDING (input and log in build-fuzz/fuzz/$target/)" >&2
        # The whole match is taken before it is cut, so that no reader ends grep early.
        finding=$(grep -E -A20 '^==[0-9]+==|^SUMMARY|deadly signal' "$log" || true)
        if [[ -n "$finding" ]]; then head -40 <<<"$finding" >&2; else tail -40 "$log" >&2; fi
        status=1
    fi
done
exit $status
