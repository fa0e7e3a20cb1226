#!/usr/bin/env bash
# Runs the controller against the simulated analyzer on this machine: sim_analyzer (module board,
# gauges, interconnect), qvx_app, and sim_panel in the foreground, which draws the front panel in
# this terminal and turns typed keys into keypad characters. Everything runs under a temporary
# root with a sped-up clock; leaving sim_panel (or Ctrl-C) stops the three programs.
#
# Usage: run_simulated.sh [--listen ADDRESS] BIN_DIR [SCENARIO_FILE]
#   qvx_app listens for the desktop (TCP 1040, discovery on UDP 7) on loopback only, so that
#   nobody on the network can drive the simulated analyzer; --listen 0.0.0.0 opens it to every
#   interface, --listen ADDRESS to one.
#   QVX_CLOCK_SCALE (default 20) and QVX_LANGUAGE (2900..2904) are passed on.
set -euo pipefail
usage="usage: run_simulated.sh [--listen ADDRESS] BIN_DIR [SCENARIO_FILE]"
listen="127.0.0.1"
if [[ "${1:-}" == "--listen" ]]; then
    listen="${2:?$usage}"
    shift 2
fi
bin="${1:?$usage}"
scenario="${2:-}"
scale="${QVX_CLOCK_SCALE:-20}"
root="$(mktemp -d /tmp/qvx_sim_XXXXXX)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The board as flashed: its boot block and the application image the desktop program carries
# (the build writes it beside 6573), so the desktop finds the controller running its own image.
mkdir -p "$root/var/opt/lib" "$root/opt/bin"
echo "BootBlock 3.10" >"$root/var/opt/lib/qvx_bootversion"
if [[ -f "$bin/Hardware/6573.BIN" ]]; then cp "$bin/Hardware/6573.BIN" "$root/opt/bin/qvx_app.bin"; fi

sim_args=(--root "$root" --clock-scale "$scale")
if [[ -n "$scenario" ]]; then sim_args+=(--scenario "$scenario"); fi
"$bin/sim_analyzer" "${sim_args[@]}" >"$root/sim.log" 2>&1 &
pids+=($!)
# qvx_app starts once the simulators have made the serial ports and the panel's device files,
# the keypad's marker last: a controller that finds no marker runs without its display.
(
    for _ in $(seq 1 100); do
        [[ -e "$root/dev/ttyAM1" && -e "$root/dev/lcd" && -e "$root/var/opt/lib/qvx_keypad" ]] && break
        sleep 0.1
    done
    QVX_CLOCK_SCALE="$scale" exec "$bin/qvx_app" --root "$root" --listen "$listen" </dev/null >"$root/app.log" 2>&1
) &
pids+=($!)
# The front panel owns this terminal's keys (standard input handed on explicitly); waiting for it
# in the background lets Ctrl-C and SIGTERM stop everything at once.
if [[ -t 0 ]]; then
    "$bin/sim_panel" --root "$root" <&0 &
else
    "$bin/sim_panel" --root "$root" --screen-file "$root/screen.txt" <&0 &
fi
panel=$!
pids+=("$panel")
wait "$panel" || true
