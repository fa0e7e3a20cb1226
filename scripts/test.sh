#!/usr/bin/env bash
# Fresh Debian 12 machine to a full test run: install packages, configure, build (with
# AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors), check the format, run
# every test. Exits non-zero on any failure.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/setup.sh"

build="${QVX_TEST_BUILD_DIR:-$top/build/test}"
jobs="$(nproc)"
# ccache keys on paths below this folder relative to it, so two checkouts share their cache (the
# debug information's working folder is left out of the key for the same reason); the precompiled
# test headers need the sloppiness settings to be cached at all.
export CCACHE_BASEDIR="$top"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"

# Format first: it takes seconds and says at once what a build would not.
if command -v clang-format >/dev/null; then
  cd "$top"
  if ! git ls-files -z '*.cpp' '*.h' | xargs -0 -n 50 -P "$jobs" clang-format --dry-run --Werror; then
    echo "Files above differ from .clang-format: run clang-format -i on them." >&2
    exit 1
  fi
fi

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVX_SANITIZE=ON
cmake --build "$build" -j "$jobs"

# clang-tidy is slow: it reads only the sources the last commit and the work tree change. Test
# files are left out. The build compiles sources in unity batches and with GCC's precompiled
# headers, neither of which clang can take: it gets the compile commands of a file-by-file
# configuration (configured only, never built), without the precompiled headers.
if command -v clang-tidy >/dev/null; then
  cd "$top"
  tidy_tree="$build/tidy-tree"
  cmake -S "$top" -B "$tidy_tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVX_SANITIZE=ON \
    -DQVX_UNITY=OFF >/dev/null
  mapfile -t changed < <( { git diff --name-only --diff-filter=AM HEAD~1 HEAD 2>/dev/null || true;
                            git diff --name-only --diff-filter=AM HEAD 2>/dev/null || true; } |
                          grep -E '\.cpp$' | grep -v '/tests/' | sort -u |
                          while read -r f; do grep -q "\"$top/$f\"" "$tidy_tree/compile_commands.json" && echo "$f"; done)
  if [ ${#changed[@]} -gt 0 ]; then
    echo "clang-tidy: ${#changed[@]} changed source file(s)"
    tidy_db="$build/tidy"
    mkdir -p "$tidy_db"
    # Generated headers exist only in the built tree: the commands point there.
    sed -E "s# -Winvalid-pch##g; s# -include [^ ]*cmake_pch\\.hxx##g; s#$tidy_tree#$build#g" \
      "$tidy_tree/compile_commands.json" > "$tidy_db/compile_commands.json"
    printf '%s\0' "${changed[@]}" | xargs -0 -n 4 -P "$jobs" clang-tidy -p "$tidy_db" --quiet
  fi
fi

# Each test program's own per-user folders (settings, file dialog history, autostart entries)
# start empty on every run.
rm -rf "$build/test-home"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 120
