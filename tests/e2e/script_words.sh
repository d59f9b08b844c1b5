#!/usr/bin/env bash
# The project's scripts answer --help (-h) with their usage and status 0, and refuse a word they do
# not take in one line, with their usage after it and status 2: both before they install, build,
# format, fetch or write anything (the tools they would start are stand-ins here that record a
# start). A word they take beside --help still gives the usage.
# The word refused is the last one given.
#   script_words.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/here"
for tool in cmake ctest dpkg-query apt-get sudo clang-format clang++ npm node cc git; do
  printf '#!/bin/sh\necho %s >>"%s"\nexit 1\n' "$tool" "$work/started" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
status=0

# script | arguments | status | the first line of the usage
while IFS='|' read -r script arguments expected usage; do
  rm -f "$work/started"
  # shellcheck disable=SC2086  # the arguments are words
  (cd "$work/here" && PATH="$work/bin:$PATH" timeout 120 "$source_dir/$script" $arguments >"$work/out" 2>"$work/err")
  got=$?
  what="$script $arguments"
  [[ $got -eq $expected ]] || { echo "script_words: $what: status $got, expected $expected" >&2; status=1; }
  if [[ $expected -eq 0 ]]; then
    [[ $(head -n 1 "$work/out") == "$usage" && $(wc -l <"$work/out") -gt 2 && ! -s $work/err ]] ||
      { echo "script_words: $what: printed '$(head -n 3 "$work/out")', stderr '$(cat "$work/err")'" >&2; status=1; }
  else
    word=${arguments##* }
    kind=$([[ $word == -* ]] && echo "unknown option" || echo "unexpected argument")
    name=$(basename "${script%.*}")
    case $script in
      .ci/run) name=ci ;;
      fuzz/run) name=fuzz ;;
      bench/run) name=bench ;;
      test) name=test ;;
    esac
    said=$(printf "%s: %s '%s'\n%s" "$name" "$kind" "$word" "$usage")
    [[ $(cat "$work/err") == "$said" && ! -s $work/out ]] ||
      { echo "script_words: $what: said '$(cat "$work/err")' and '$(head -c 200 "$work/out")', expected '$said'" >&2; status=1; }
  fi
  if [[ -e $work/started || -n $(ls -A "$work/here") ]]; then
    echo "script_words: $what: started $(paste -sd ' ' "$work/started" 2>/dev/null) or made $(ls -A "$work/here")" >&2
    status=1
    rm -rf "${work:?}/here/"*
  fi
done <<'CASES'
test|--help|0|usage: ./test [CTEST OPTIONS]
test|-R runtime -j 2 --output-on-failure -h|0|usage: ./test [CTEST OPTIONS]
test|-E web_tests --timeout=300 -j4 --help|0|usage: ./test [CTEST OPTIONS]
test|--bogus|2|usage: ./test [CTEST OPTIONS]
test|-R runtime stray|2|usage: ./test [CTEST OPTIONS]
test|--help --bogus|2|usage: ./test [CTEST OPTIONS]
.ci/run|--help|0|usage: .ci/run
.ci/run|fast|2|usage: .ci/run
.ci/run|--quick|2|usage: .ci/run
fuzz/run|-h|0|usage: fuzz/run
fuzz/run|10|2|usage: fuzz/run
fuzz/run|--seconds|2|usage: fuzz/run
bench/run|--help|0|usage: bench/run [--benchmark_OPTION=VALUE...]
bench/run|--benchmark_min_time=0.05s --help|0|usage: bench/run [--benchmark_OPTION=VALUE...]
bench/run|--quick|2|usage: bench/run [--benchmark_OPTION=VALUE...]
bench/run|--benchmark_min_time=0.05s quick|2|usage: bench/run [--benchmark_OPTION=VALUE...]
bench/indicators_reference.sh|--help|0|usage: bench/indicators_reference.sh [NODE FOLDER]   (default /tmp/indref)
bench/indicators_reference.sh|folder -h|0|usage: bench/indicators_reference.sh [NODE FOLDER]   (default /tmp/indref)
bench/indicators_reference.sh|x --node|2|usage: bench/indicators_reference.sh [NODE FOLDER]   (default /tmp/indref)
bench/indicators_reference.sh|one two|2|usage: bench/indicators_reference.sh [NODE FOLDER]   (default /tmp/indref)
scripts/deps|--help|0|usage: scripts/deps
scripts/deps|qt6-base-dev|2|usage: scripts/deps
scripts/deps|--yes|2|usage: scripts/deps
scripts/format|--help|0|usage: scripts/format [FILE...]
scripts/format|app/main.cpp -h|0|usage: scripts/format [FILE...]
scripts/format|app/main.cpp --dry-run|2|usage: scripts/format [FILE...]
scripts/gb18030_table.py|--help|0|usage: scripts/gb18030_table.py > runtime/detail/Gb18030Table.cpp
scripts/gb18030_table.py|table.cpp|2|usage: scripts/gb18030_table.py > runtime/detail/Gb18030Table.cpp
scripts/gb18030_table.py|-o|2|usage: scripts/gb18030_table.py > runtime/detail/Gb18030Table.cpp
scripts/layering|--help|0|usage: scripts/layering [FOLDER]   (the repository when none is given)
scripts/layering|. -h|0|usage: scripts/layering [FOLDER]   (the repository when none is given)
scripts/layering|--all|2|usage: scripts/layering [FOLDER]   (the repository when none is given)
scripts/layering|. other|2|usage: scripts/layering [FOLDER]   (the repository when none is given)
CASES

# A folder that is not there is no tree without an upward include.
"$source_dir/scripts/layering" "$work/missing" >"$work/out" 2>"$work/err"
got=$?
said="layering: no folder $work/missing"
[[ $got -eq 2 && $(head -n 1 "$work/err") == "$said" ]] ||
  { echo "script_words: layering of a missing folder: status $got, said '$(cat "$work/err")'" >&2; status=1; }
exit $status
