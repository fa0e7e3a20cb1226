#!/usr/bin/env bash
# Fuzzes every reader of outside data: configures a clang build with libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer in build/fuzz, builds the targets of fuzz/ and
# runs each for SECONDS (default 60) on a scratch copy of its committed seed corpus (with the
# words of its format from fuzz/dict/ where there is a dictionary). Findings
# (crashes, leaks, memory and time limits, failed checks) are copied to build/fuzz/findings/
# and listed at the end; the exit status is non-zero when there is one.
#
#   scripts/fuzz.sh [SECONDS]
#   QVX_FUZZ_PARALLEL=3 scripts/fuzz.sh 120     # three targets at a time
#   QVX_FUZZ_TARGETS="chain profile" scripts/fuzz.sh
#
# Needs clang and its runtime libraries (Debian: clang, libclang-rt-14-dev).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
build="${QVX_FUZZ_BUILD_DIR:-$top/build/fuzz}"
parallel="${QVX_FUZZ_PARALLEL:-1}"
jobs="${QVX_FUZZ_JOBS:-$(nproc)}"

if ! command -v clang >/dev/null || ! command -v clang++ >/dev/null; then
    echo "fuzz.sh: clang is missing (Debian packages: clang libclang-rt-14-dev)" >&2
    exit 2
fi

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQVX_SANITIZE=ON -DQVX_SHARED_LIBS=OFF -DQVX_WERROR=OFF -DQVX_FUZZ=ON -DQVX_BUILD_TESTS=OFF \
    -DQVX_BUILD_BENCHMARKS=OFF \
    >/dev/null
targets="${QVX_FUZZ_TARGETS:-$(cat "$build/fuzz_targets.txt")}"
build_targets=()
for t in $targets; do build_targets+=("fuzz_$t"); done
cmake --build "$build" -j "$jobs" --target "${build_targets[@]}"

scratch="$(mktemp -d /tmp/qvx-fuzz-run-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
findings="$build/findings"
rm -rf "$findings"
mkdir -p "$findings"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

# Runs one target; its summary line goes to $scratch/<target>.summary.
run_one() {
    local t="$1" work="$scratch/$1"
    mkdir -p "$work/corpus" "$work/artifacts"
    cp -r "$top/fuzz/corpus/$t/." "$work/corpus/"
    local seeds
    seeds="$(ls "$work/corpus" | wc -l)"
    local dict=()
    if [ -f "$top/fuzz/dict/$t.dict" ]; then dict=(-dict="$top/fuzz/dict/$t.dict"); fi
    # Fork mode goes on after a finding, so one run can show several; a finding is an input that
    # crashes, leaks, takes over 10 s, or asks for more than 512 MB at once or 2 GB in all.
    (cd "$work" && "$build/bin/fuzz_$t" -fork=1 -ignore_crashes=1 -ignore_ooms=1 \
        -ignore_timeouts=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -malloc_limit_mb=512 "${dict[@]}" -artifact_prefix="$work/artifacts/" "$work/corpus" \
        >"$work/log" 2>&1) || true
    local found
    found="$(find "$work/artifacts" -type f | wc -l)"
    local units
    units="$(ls "$work/corpus" | wc -l)"
    local execs
    execs="$(grep -oE 'exec/s:? [0-9]+' "$work/log" | tail -1 | grep -oE '[0-9]+' || true)"
    if [ "$found" -gt 0 ]; then
        mkdir -p "$findings/$t"
        cp "$work/artifacts/"* "$findings/$t/"
        cp "$work/log" "$findings/$t/log"
        # Each finding run once more on its own: the first line that names its fault, with
        # numbers and addresses left out so that one fault is counted once.
        local a
        for a in $(find "$work/artifacts" -type f | head -40); do
            # (In a shell of its own, whose report of the abort goes into the pipe too.)
            bash -c '"$@" 2>&1; true' _ timeout 60 "$build/bin/fuzz_$t" -timeout=10 \
                -rss_limit_mb=2048 -malloc_limit_mb=512 "$a" 2>&1 |
                grep -m1 -oE '[^ ]*: runtime error: .*|SUMMARY: [A-Za-z]+Sanitizer: .*|fuzz check failed: .*|ERROR: libFuzzer: [a-z-]+' |
                sed -E 's/0x[0-9a-f]+/0x.../g; s/value -?[0-9]+/value N/; s/-?[0-9.]+e[+-]?[0-9]+/N/g; s/-?nan|-?inf/N/g' || true
        done | sort | uniq -c | sort -rn >"$findings/$t/summary" || true
    fi
    printf '%-14s %3d seeds -> %5d units, %6s exec/s, %d findings\n' "$t" "$seeds" "$units" \
        "${execs:-?}" "$found" >"$scratch/$t.summary"
}

running=0
for t in $targets; do
    run_one "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait

echo
echo "Fuzzed for ${seconds}s per target:"
total=0
for t in $targets; do
    cat "$scratch/$t.summary" 2>/dev/null || echo "$t: no result"
    if [ -f "$findings/$t/summary" ]; then
        sed 's/^/      /' "$findings/$t/summary"
        total=$((total + 1))
    fi
done
if [ "$total" -gt 0 ]; then
    echo "$total target(s) with findings; inputs and logs in $findings"
    exit 1
fi
echo "no findings"
