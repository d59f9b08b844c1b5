#!/bin/sh
# Our indicator engine beside TA-Lib and Tulip Indicators on the same bars: builds the release
# benchmark, installs the npm packages talib and tulind into a throw-away folder (never into the
# repository), times TA-Lib inside Node and Tulip's C core (the sources tulind ships) in a small C
# driver, and prints ours / reference / ratio.
# Needs node, npm and a C compiler cc.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/words.sh"
usage="usage: bench/indicators_reference.sh [NODE FOLDER]   (default /tmp/indref)"
asked=
folder=
for word in "$@"; do
  case $word in
    --help | -h) asked=yes ;;
    -*) words_refuse indicators_reference "$usage" "unknown option '$word'" ;;
    *)
      [ -z "$folder" ] || words_refuse indicators_reference "$usage" "unexpected argument '$word'"
      folder=$word
      ;;
  esac
done
[ -z "$asked" ] || words_help "$0" "$usage"
ref=${folder:-/tmp/indref}

if [ ! -d "$ref/node_modules/talib/build" ] || [ ! -d "$ref/node_modules/tulind/external" ]; then
    mkdir -p "$ref"
    cd "$ref"
    [ -f package.json ] || npm init -y >/dev/null
    npm install talib tulind >/dev/null
    # npm 11 skips install scripts until they are approved; talib builds its C core in one.
    if npm help install-scripts >/dev/null 2>&1; then
        npm install-scripts approve talib >/dev/null 2>&1 || true
        npm rebuild talib >/dev/null
    fi
fi

cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release -j4 --target bench_kline_indicators >/dev/null
tulip_src="$ref/node_modules/tulind/external"
cc -O3 -I"$tulip_src" -o "$ref/tulip_bench" bench/indicators_reference_tulip.c "$tulip_src/tiamalgamation.c" -lm
ours=$(mktemp)
tulip=$(mktemp)
trap 'rm -f "$ours" "$tulip"' EXIT
build/release/bench/bench_kline_indicators --benchmark_filter='BM_Indicator/' --benchmark_min_time=0.2 \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=json >"$ours"
"$ref/tulip_bench" >"$tulip"
NODE_PATH="$ref/node_modules" node bench/indicators_reference.js "$ours" "$tulip"
