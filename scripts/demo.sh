#!/usr/bin/env bash
# Fresh Debian 12 machine to the running system: install packages, build the programs, then run
# the analyzer's controller against the simulated analysis module and show its front panel.
#
#   scripts/demo.sh            on a terminal: the 4x20 front panel is drawn here and keys typed
#                              here go to the keypad (leave with Ctrl-C); without a terminal: a
#                              scripted run that prints the panel as it changes
#   scripts/demo.sh --link     the two ends of the analyzer link over TCP on loopback instead
#   scripts/demo.sh --desktop  the desktop program 6573: its main window where there is a display,
#                              otherwise a start and orderly quit offscreen that prints its steps
#   scripts/demo.sh --analysis an analysis worked through 6573's own menus and dialogs against
#                              qvx_app and the simulated module (on the display when there is one,
#                              otherwise offscreen through the same code): a new sample, the
#                              analyzer added, the run, its report printed to PDF and exported as
#                              text; prints the BET area the report shows
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/setup.sh"

build="${QVX_DEMO_BUILD_DIR:-$top/build/release}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQVX_BUILD_TESTS=OFF \
      -DQVX_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$(nproc)"
bin="$build/bin"

if [[ "${1:-}" == "--link" ]]; then
    exec "$bin/link_demo"
fi
# The desktop program keeps its settings, log and data folders in a home of its own.
run_desktop() {
    local home
    home="$(mktemp -d /tmp/qvx_desktop_XXXXXX)"
    if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
        "$bin/6573" --home "$home"
    else
        QT_QPA_PLATFORM=offscreen "$bin/6573" --home "$home" --quit
        echo "== the desktop's home after its start"
        (cd "$home" && find . -maxdepth 2 | sort)
    fi
    rm -rf "$home"
}
if [[ "${1:-}" == "--desktop" ]]; then
    run_desktop
    exit 0
fi
# An analyst's session in 6573 itself (analyst_demo drives its menus and dialogs) against qvx_app
# and the simulated module, on a clock 100 times faster than real time, under a temporary root of
# their own; the report's PDF and text stay in a folder that is named at the end.
run_analysis() {
    local out
    out="$(mktemp -d /tmp/qvx_analysis_XXXXXX)"
    "$bin/analyst_demo" --out "$out"
}
if [[ "${1:-}" == "--analysis" ]]; then
    run_analysis
    exit $?
fi
if [[ -t 0 && -t 1 ]]; then
    exec "$top/controller/tools/run_simulated.sh" "$bin"
fi

# Scripted run: the simulator serves the panel into a screen file and takes keys on its control
# line; the controller runs on a clock eighty times faster than real time, so that the analysis
# from the front panel takes a minute or two.
root="$(mktemp -d /tmp/qvx_demo_XXXXXX)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$root"
}
trap cleanup EXIT
export QVX_CLOCK_SCALE="${QVX_CLOCK_SCALE:-80}"
screen="$root/screen.txt"
"$bin/sim_analyzer" --root "$root" --clock-scale "$QVX_CLOCK_SCALE" --panel "$screen" \
    >"$root/sim.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
    [[ -e "$root/dev/ttyAM1" && -e "$root/dev/lcd" && -p "$root/var/sim/control" ]] && break
    sleep 0.1
done
"$bin/qvx_app" --root "$root" </dev/null >"$root/app.log" 2>&1 &
pids+=($!)

shown=""
show_until() {  # show every new panel until it contains $1 or $2 seconds pass
    local want="$1" deadline=$((SECONDS + $2)) now
    while ((SECONDS < deadline)); do
        now="$(cat "$screen" 2>/dev/null || true)"
        if [[ -n "$now" && "$now" != "$shown" ]]; then
            shown="$now"
            echo "+--------------------+"
            while IFS= read -r line; do printf '|%-20s|\n' "$line"; done <<<"$now"
            echo "+--------------------+"
        fi
        [[ "$now" == *"$want"* ]] && return 0
        sleep 0.2
    done
    echo "demo: the panel did not show \"$want\" in time" >&2
    return 1
}

echo "== qvx_app boots against the simulated analysis module"
show_until "760" 30
echo "== the sample transducer fails (simulator fault switch)"
echo "transducer_fault sample over" >"$root/var/sim/control"
show_until "+++" 15
echo "== the fault is cleared"
echo "clear_faults" >"$root/var/sim/control"
show_until "760" 15
echo "== an analysis from the front panel: Analyze, port 4, the selected setup's questions"
key() { echo "key $1" >"$root/var/sim/control"; }
key A
key 4
for _ in $(seq 1 12); do
    grep -q "\[ENTER\] to Start" "$screen" 2>/dev/null && break
    key E
    sleep 0.5
done
key E
show_until "Evacuate" 30
show_until "Reload" 600
echo "== controller log"
cat "$root/app.log"
echo "== the desktop program starts and quits"
run_desktop
echo "== an analysis from the desktop"
run_analysis
echo "== demo finished"
