#!/usr/bin/env bash
# Builds the libFuzzer targets (clang with AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs each on its seed corpus in tests/fuzz/corpus/ for SECONDS (default 5), with the tokens of
# tests/fuzz/dict/TARGET.dict where a target has them.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
#   FUZZ_PARALLEL=N   targets run at once (default 1; each uses one core)
#   FUZZ_BUILD_DIR    build folder (default build/fuzz)
# What a run finds stays out of the repository: new inputs go to BUILD/fuzz-work/TARGET/corpus,
# a crash to BUILD/fuzz-work/TARGET/crash-*, the log to BUILD/fuzz-work/TARGET.log. A crash is a
# bug to fix; add its input to the target's seed corpus with the fix. Exit status 1 when any
# target reported a crash, a leak, undefined behaviour or a timeout.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
shift || true
build=${FUZZ_BUILD_DIR:-build/fuzz}
parallel=${FUZZ_PARALLEL:-1}
all=(fuzz_settings_store fuzz_plist fuzz_sprite_sheet fuzz_scene_file fuzz_bitmap_font
     fuzz_armature fuzz_analysis_entry fuzz_leaderboard fuzz_chart_generator fuzz_replay
     fuzz_audio_wav fuzz_audio_mp3 fuzz_audio_ogg fuzz_audio_flac fuzz_input_script
     fuzz_history_file fuzz_library_index fuzz_game_settings)

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then targets=("${all[@]}"); fi

cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFALLBEAT_SANITIZE=ON -DFALLBEAT_FUZZ=ON \
    -DFALLBEAT_TESTS=OFF -DFALLBEAT_BENCH=OFF >/dev/null
cmake --build "$build" -j 4 --target "${targets[@]}"

work="$build/fuzz-work"
run_one() {
    local t=$1
    local extra=()
    [[ $t == fuzz_audio_* ]] && extra+=(-max_len=65536)
    [[ $t == fuzz_history_file || $t == fuzz_library_index ]] && extra+=(-max_len=16384)
    [[ -f tests/fuzz/dict/$t.dict ]] && extra+=(-dict="tests/fuzz/dict/$t.dict")
    mkdir -p "$work/$t/corpus"
    if "$build/tests/fuzz/$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$work/$t/" "${extra[@]}" \
        "$work/$t/corpus" "tests/fuzz/corpus/$t" >"$work/$t.log" 2>&1; then
        local runs cov
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log")
        cov=$(grep -o 'cov: [0-9]*' "$work/$t.log" | tail -1)
        printf '%-22s ok   %10s runs  %s\n' "$t" "$runs" "$cov"
    else
        printf '%-22s FAIL (see %s)\n' "$t" "$work/$t.log"
        grep -E 'ERROR|SUMMARY|runtime error' "$work/$t.log" | head -5
        return 1
    fi
}

mkdir -p "$work"
failed=0
running=0
for t in "${targets[@]}"; do
    run_one "$t" &
    running=$((running + 1))
    if ((running >= parallel)); then
        wait -n || failed=1
        running=$((running - 1))
    fi
done
while ((running > 0)); do
    wait -n || failed=1
    running=$((running - 1))
done
exit $failed
