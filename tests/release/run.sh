#!/usr/bin/env bash
# Runs one of the release build's programs, as it is or under valgrind's memcheck:
#   run.sh SOURCE_DIR menu_walk|trading_day [memcheck]
# The release build is brought up to date first: its heap is glibc's, whose checks see corruption
# inside Qt that the sanitizer build does not, and it has no sanitizer, which valgrind cannot run
# beside. Under memcheck the last line, "memcheck: NAME: N errors in T s", is the figure bench/run's
# table shows; any error fails the run.
set -euo pipefail
source_dir=$1
name=$2
mode=${3:-plain}
cd "$source_dir"
cmake --preset release >/dev/null
cmake --build --preset release --target hvmb hvmb-simbroker trading_day menu_walk_tests >/dev/null
build=build/release
logs=$build/memcheck
mkdir -p "$logs"
log=$logs/$name.log
rm -f "$log".*
# Leaks are LeakSanitizer's job in the test build; here the reads and writes of freed or undefined
# memory count. The processes a program forks stay silent (they inherit its counts).
valgrind=(valgrind --tool=memcheck --error-exitcode=99 --leak-check=no --num-callers=40 --child-silent-after-fork=yes
  --suppressions="$source_dir/tests/release/foreign.supp" --log-file="$log.%p")
checker=()
if [[ $mode == memcheck ]]; then
  checker=("${valgrind[@]}")
else
  # Freed blocks filled, so that a read of one shows.
  export MALLOC_PERTURB_=165
fi
start=$(date +%s)
status=0
case $name in
  menu_walk)
    QT_QPA_PLATFORM=offscreen "${checker[@]}" "$build/tests/app/menuwalk/menu_walk_tests" --gtest_brief=1 ||
      status=$?
    ;;
  trading_day)
    # Only the program runs under valgrind; the driver and the broker run as they are.
    QT_QPA_PLATFORM=xcb HVMB_E2E_WRAPPER="${checker[*]}" xvfb-run -a -s "-screen 0 1280x800x24" "$build/tests/e2e/trading_day" \
      "$build/app/hvmb" "$build/tools/simbroker/hvmb-simbroker" "$logs/trading_day_steps" || status=$?
    ;;
  *)
    echo "run.sh: unknown run $name" >&2
    exit 2
    ;;
esac
if [[ $mode != memcheck ]]; then
  exit "$status"
fi
seconds=$(($(date +%s) - start))
errors=0
for part in "$log".*; do
  [[ -e $part ]] || continue
  found=$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$part" | tail -1)
  errors=$((errors + ${found:-0}))
  ((${found:-0} == 0)) || grep -m 40 -A 25 'Invalid\|uninitialised\|Mismatched' "$part" >&2 || true
done
printf 'memcheck: %s: %d errors in %d s (logs %s.*)\n' "$name" "$errors" "$seconds" "$log"
[[ $status -eq 0 && $errors -eq 0 ]]
