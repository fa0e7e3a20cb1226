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
if [[ -t 0 && -t 1 && -z "${1:-}" ]]; then
    exec "$top/controller/tools/run_simulated.sh" "$bin"
fi

# Everything a run makes lives under one folder of its own: the analyzer's root, the desktop's
# homes, the toolkit's settings, data and cache folders (the file dialog's history, autostart
# entries) and the temporary folder of every process started here. The user's own folders are
# neither read nor changed, and nothing an earlier run, a test or another program left there
# reaches this run.
run="$(mktemp -d /tmp/qvx_demo_XXXXXX)"
mkdir -p "$run/tmp" "$run/xdg/config" "$run/xdg/data" "$run/xdg/cache" "$run/xdg/state" \
         "$run/xdg/runtime"
chmod 700 "$run/xdg/runtime"
export TMPDIR="$run/tmp" XDG_CONFIG_HOME="$run/xdg/config" XDG_DATA_HOME="$run/xdg/data" \
       XDG_CACHE_HOME="$run/xdg/cache" XDG_STATE_HOME="$run/xdg/state" \
       XDG_RUNTIME_DIR="$run/xdg/runtime"
# Ends what the run started (every process started here names the run's folder on its command
# line or runs below one that does) and removes the folder.
end_run() {
    pkill -TERM -f -- "$run/" 2>/dev/null || true
    for _ in $(seq 1 50); do
        pgrep -f -- "$run/" >/dev/null 2>&1 || break
        sleep 0.1
    done
    pkill -KILL -f -- "$run/" 2>/dev/null || true
    rm -rf "$run"
}
# A reaper does the same once this script is gone, however it ended (killed included); it
# outlives the script by a second at most.
( trap '' INT TERM HUP
  while kill -0 $$ 2>/dev/null; do sleep 1; done
  end_run ) >/dev/null 2>&1 &
# A run that fails says what each of its processes last logged, and what the panel last showed.
show_last_logs() {
    local f
    for f in "$run"/analyzer/*.log; do
        [[ -s "$f" ]] || continue
        echo "== the last lines of $(basename "$f")" >&2
        tail -n 20 "$f" >&2
    done
    if [[ -s "$run/analyzer/screen.txt" ]]; then
        echo "== the front panel last showed" >&2
        cat "$run/analyzer/screen.txt" >&2
    fi
}
trap 'status=$?; if ((status != 0)); then show_last_logs || true; fi; end_run' EXIT
trap 'echo "demo: asked to end" >&2; exit 143' TERM INT HUP

# Runs a program in the background and waits for it, so that a request to end reaches this
# script at once; the program ends with the script (its parent-death signal).
run_bg() {
    setpriv --pdeathsig TERM -- "$@" &
    local pid=$!
    wait "$pid"
}

# The desktop program keeps its settings, log and data folders in a home of its own.
run_desktop() {
    local home="$run/desktop-home"
    mkdir -p "$home"
    if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
        run_bg "$bin/6573" --home "$home"
    else
        QT_QPA_PLATFORM=offscreen run_bg "$bin/6573" --home "$home" --quit
        echo "== the desktop's home after its start"
        (cd "$home" && find . -maxdepth 2 | sort)
    fi
}
if [[ "${1:-}" == "--desktop" ]]; then
    run_desktop
    exit 0
fi
# An analyst's session in 6573 itself (analyst_demo drives its menus and dialogs) against qvx_app
# and the simulated module, on a clock 100 times faster than real time, under a temporary root of
# their own. The report's PDF and text and a picture of the running analysis are kept in a folder
# named at the end (outside the run's folder, which goes).
analysis_out=""
run_analysis() {
    analysis_out="$(mktemp -d /tmp/qvx_analysis_XXXXXX)"
    run_bg "$bin/analyst_demo" --out "$analysis_out"
}
if [[ "${1:-}" == "--analysis" ]]; then
    run_analysis
    exit $?
fi

# Scripted run: the simulator serves the panel into a screen file and takes keys on its control
# line; the controller runs on a clock eighty times faster than real time, so that the analysis
# from the front panel takes a minute or two.
root="$run/analyzer"
mkdir -p "$root"
export QVX_CLOCK_SCALE="${QVX_CLOCK_SCALE:-80}"
# The controller's clock follows the simulator's: on a busy machine the sped-up module cannot
# fall behind the controller and time its answers out.
export QVX_CLOCK_LEAD="$root/clock.lead"
screen="$root/screen.txt"
setpriv --pdeathsig TERM -- "$bin/sim_analyzer" --root "$root" \
    --clock-scale "$QVX_CLOCK_SCALE" --panel "$screen" >"$root/sim.log" 2>&1 &
for _ in $(seq 1 100); do
    [[ -e "$root/dev/ttyAM1" && -e "$root/dev/lcd" && -p "$root/var/sim/control" ]] && break
    sleep 0.1
done
# Loopback only, as the simulated analyzer of run_simulated.sh: nobody on the network drives it.
setpriv --pdeathsig TERM -- "$bin/qvx_app" --root "$root" --listen 127.0.0.1 </dev/null \
    >"$root/app.log" 2>&1 &

shown=""
retried=0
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
        # A valve check the module answered too late is retried with [ENTER], as the operator
        # would (at most every two seconds).
        if [[ "$now" == *"[ENTER] to retry"* ]] && ((SECONDS >= retried + 2)); then
            retried=$SECONDS
            echo "key E" >"$root/var/sim/control"
        fi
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
asked() { sed -n 3p "$screen" 2>/dev/null || true; }  # the question on the panel's third line
for _ in $(seq 1 50); do  # the first question (5 s at most)
    [[ "$(asked)" == "Select Setup"* || "$(asked)" == "[ENTER] to Start"* ]] && break
    sleep 0.1
done
for _ in $(seq 1 12); do
    question="$(asked)"
    [[ "$question" == "[ENTER] to Start"* ]] && break
    # The simulated sample weighs 0.5 g (its scenario's sample_mass): typed over the default.
    [[ "$question" == "Sample mass:"* ]] && key 0.5
    key E
    for _ in $(seq 1 20); do  # until the next question shows (2 s at most)
        [[ "$(asked)" != "$question" ]] && break
        sleep 0.1
    done
done
key E
show_until "Evacuate" 30
show_until "Ready" 600
# The controller publishes the report of every analysis as a page of its web server: its text
# is what the run measured (the BET report and the isotherm table).
echo "== the controller's report of the run (its web page, as text)"
report="$(ls -t "$root"/var/www/*/analysis_*.html 2>/dev/null | head -n 1 || true)"
if [[ -z "$report" ]]; then
    echo "demo: the controller published no report of the run" >&2
    exit 1
fi
sed -e 's/<[^>]*>//g' -e 's/&lt;/</g' -e 's/&gt;/>/g' -e 's/&amp;/\&/g' "$report"
# The front panel's analyzer has done its part; the analysis from the desktop runs its own. It
# is let go first (10 s at most), so that a slow shut-down on a busy machine does not run beside
# the next analyzer's start.
pkill -TERM -f -- "--root $root( |\$)" 2>/dev/null || true
for _ in $(seq 1 100); do
    pgrep -f -- "--root $root( |\$)" >/dev/null 2>&1 || break
    sleep 0.1
done
echo "== the desktop program starts and quits"
run_desktop
echo "== an analysis from the desktop"
run_analysis
# The run's folder (the homes, the sample, the analyzer) goes now; only this folder stays.
echo "== demo finished: kept in $analysis_out: report.pdf, report.txt, analysis.png"
