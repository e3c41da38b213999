#!/usr/bin/env bash
# What `make test` runs, stage by stage: each stage's whole output goes to a log under
# build-logs/, the terminal gets one line for each (its result, its time, its counts) and, at the
# end, one line of totals: "N passed, N skipped, N failed". A skipped test is counted apart from
# those that passed, since it showed nothing. A stage that fails shows the output of each test
# that failed (or the end of its log) right after its line.
set -uo pipefail
cd "$(dirname "$0")/.."
logs=build-logs
mkdir -p "$logs"
passed=0
skipped=0
failed=0
status=0

# The output ctest printed for every test that did not pass.
failing_output() {
    awk '
        /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { showing = ($0 ~ /\*\*\*|Failed|Not Run/) }
        /^[0-9]+% tests passed/ { showing = 0 }
        showing { print }
    ' "$1"
}

stage() {
    local name=$1
    shift
    local log="$logs/$name.log" start=$SECONDS result=ok counts=""
    if ! "$@" >"$log" 2>&1; then
        result=FAILED
        status=1
    fi
    local summary
    summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    if [[ $summary =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
        local bad=${BASH_REMATCH[1]} all=${BASH_REMATCH[2]} skips
        # ctest counts a skipped test among those that passed, and lists it as "(Skipped)".
        skips=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log" || true)
        passed=$((passed + all - bad - skips))
        skipped=$((skipped + skips))
        failed=$((failed + bad))
        counts="$((all - bad - skips)) passed, $skips skipped, $bad failed"
    elif [[ $name == fuzz ]]; then
        local clean finding
        clean=$(grep -c ' clean: ' "$log" || true)
        finding=$(grep -c ': FINDING' "$log" || true)
        passed=$((passed + clean))
        failed=$((failed + finding))
        counts="$clean fuzzers clean, $finding with a finding"
    fi
    printf '%-9s %-6s %5ss  %s\n' "$name" "$result" $((SECONDS - start)) "$counts"
    if [[ $result == FAILED ]]; then
        local shown
        shown=$(failing_output "$log")
        if [[ -n $shown ]]; then printf '%s\n' "$shown"; else tail -n 60 "$log"; fi
        echo "(the whole output: $log)"
    fi
}

stage deps make -s deps
stage includes make -s includes
stage unit make -s unit
stage asan make -s asan
stage tsan make -s tsan
stage fuzz make -s fuzz-check
echo "$passed passed, $skipped skipped, $failed failed"
exit $status
