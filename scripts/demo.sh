#!/usr/bin/env bash
# Fresh Debian 12 machine to the running system: install packages, build the programs, then run
# the main job on this machine.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/setup.sh"

build="${QVX_DEMO_BUILD_DIR:-$top/build/release}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQVX_BUILD_TESTS=OFF -DQVX_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$(nproc)"

# The two ends of the analyzer link over TCP on loopback, exchanging messages.
exec "$build/bin/link_demo" "$@"
