#!/usr/bin/env bash
# ./run in a copy of the tree whose build tools, broker and client are stand-ins: it passes on the
# client's exit status (a crash's included, after Ctrl+C and when the broker has ended first) and
# says once how the client and the broker ended (the broker stopped by ./run, or early with its
# status; either killed by a signal without bash's job line), --screenshot writes where it was asked
# from, without a display it installs the packages first and then names the one that gives the
# virtual X server it suggests, --help answers and a word it does not take is refused before anything
# is done, and it takes every switch of the real broker's usage line (BROKER).
#   run_script.sh SOURCE_DIR [BROKER]
set -uo pipefail
source_dir=$1
real_broker=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! command -v xmllint >/dev/null; then
  echo "run_script: xmllint not found, skipped"
  exit 0
fi

tree=$work/tree
mkdir -p "$tree/scripts" "$tree/resources" "$tree/build/release/tools/simbroker" "$tree/build/release/app" \
  "$tree/build/release/tests/app/screenshot" "$work/bin" "$work/tmp" "$work/origin/pictures"
cp "$source_dir/run" "$tree/run"
cp "$source_dir/resources/vIdari.xml" "$tree/resources/"
cat >"$tree/scripts/deps" <<'SH'
#!/usr/bin/env bash
echo deps >>"$CALLS"
SH
cat >"$work/bin/cmake" <<'SH'
#!/usr/bin/env bash
echo cmake >>"$CALLS"
SH
cat >"$tree/build/release/tools/simbroker/hvmb-simbroker" <<'SH'
#!/usr/bin/env bash
echo $$ >"$BROKER_PID"
echo $PPID >"$BROKER_PID.parent"
[[ -n ${BROKER_FAILS:-} ]] && { echo "hvmb-simbroker: bad --quote-port" >&2; exit "$BROKER_FAILS"; }
echo "trade 127.0.0.1 1"
echo "quote 127.0.0.1 2"
[[ -n ${BROKER_EXIT:-} ]] && exit "$BROKER_EXIT"
# Like the real broker it ends cleanly on Ctrl+C (which it receives although started in the
# background); other signals end it as their default says.
exec perl -e '$SIG{INT} = sub { exit 0 }; sleep 600'
SH
cat >"$tree/build/release/tests/app/screenshot/hvmb-screenshot" <<'SH'
#!/usr/bin/env bash
printf '%s\n' "$@" >"$SHOT_ARGS"
SH
# The client's wait for ./run's record of the broker's end, in ./run's temporary folder (the only one
# there). The broker's parent writes it before it ends itself: without that folder or that parent
# there is no record to come, and the wait ends rather than hang.
cat >"$work/bin/await-broker-end" <<'SH'
#!/usr/bin/env bash
parent=$(<"$BROKER_PID.parent")
while [[ -d $(echo "$TMPDIR"/hvmb-run.*) && ! -s $(echo "$TMPDIR"/hvmb-run.*/broker.ended) ]] &&
  kill -0 "$parent" 2>/dev/null; do
  sleep 0.05
done
SH
chmod +x "$work/bin/await-broker-end" "$tree/run" "$tree/scripts/deps" "$work/bin/cmake" "$tree/build/release/tools/simbroker/hvmb-simbroker" \
  "$tree/build/release/tests/app/screenshot/hvmb-screenshot"

status=0
fail() {
  echo "run_script: $1" >&2
  cat "$work/stderr" >&2
  status=1
}

# The client's end, the status ./run must end with, and what ./run says of the broker's end: that it
# stopped it, or how the broker had ended before. A broker ending before the client is waited for by
# the client until ./run holds the record of its end, which orders the two ends. `kill -INT 0` is
# Ctrl+C at the terminal: the signal goes to ./run, the broker and the client alike (./run runs in a
# process group of its own). A broker ending by itself (BROKER_EXIT) or failing at its start
# (BROKER_FAILS) is the stand-in's.
recorded=await-broker-end
broker_gone="kill \"\$(cat \"\$BROKER_PID\")\"; $recorded"
broker_killed="kill -KILL \"\$(cat \"\$BROKER_PID\")\"; $recorded"
stopped='run: simulated broker stopped'
early='run: the simulated broker ended early, before the client'
# The last field is what ./run says of the client's end, nothing for a status 0.
ended='run: the client ended'
cases=(
  "|exit 0|0|$stopped|"
  "|exit 3|3|$stopped|$ended (exit status 3)"
  '|kill -SEGV $$|139|'"$stopped|$ended (killed by SIGSEGV)"
  '|kill -ABRT $$|134|'"$stopped|$ended (killed by SIGABRT)"
  '|kill -KILL $$|137|'"$stopped|$ended (killed by SIGKILL)"
  '|kill -TERM $$|143|'"$stopped|$ended (killed by SIGTERM)"
  "|$broker_gone; exit 3|3|$early (killed by SIGTERM)|$ended (exit status 3)"
  "|$broker_gone; exit 0|0|$early (killed by SIGTERM)|"
  "|$broker_killed; exit 0|0|$early (killed by SIGKILL)|"
  "|$broker_killed; kill -KILL \$\$|137|$early (killed by SIGKILL)|$ended (killed by SIGKILL)"
  "BROKER_EXIT=4|$recorded; exit 0|0|$early (exit status 4)|"
  "BROKER_FAILS=2|exit 0|1|run: the simulated broker did not start (exit status 2)|"
  '|kill -INT 0; exit 9|130|'"$stopped|$ended (killed by SIGINT)"
  "|trap 'exit 5' INT; kill -INT 0; exit 9|5|$stopped|$ended (exit status 5)"
  "|$broker_gone; kill -INT 0; exit 9|130|$early (killed by SIGTERM)|$ended (killed by SIGINT)"
)
for case in "${cases[@]}"; do
  IFS='|' read -r broker client expected said client_said <<<"$case"
  printf '#!/usr/bin/env bash\n%s\n' "$client" >"$tree/build/release/app/hvmb"
  chmod +x "$tree/build/release/app/hvmb"
  : >"$work/calls"
  # shellcheck disable=SC2086  # the broker's setting is a word or none
  env $broker CALLS=$work/calls BROKER_PID=$work/broker.pid PATH="$work/bin:$PATH" DISPLAY=:99 TMPDIR=$work/tmp \
    timeout 300 setsid -w "$tree/run" >"$work/stdout" 2>"$work/stderr"
  code=$?
  what="client '$client'${broker:+ ($broker)}"
  [[ $code -eq $expected ]] || fail "$what: ./run exited $code, expected $expected"
  # The last line of either stream is the broker's end; nothing else speaks of it, bash's own job
  # lines ("Killed", "Terminated" with the broker's command) least of all.
  last=$(tail -n 1 "$work/$([[ $said == "$stopped" ]] && echo stdout || echo stderr)")
  [[ $last == "$said" ]] || fail "$what: last line '$last', expected '$said'"
  if grep -E -e 'hvmb-simbroker --host|build/release/app/hvmb|line [0-9]+:' \
    -e 'Killed|Terminated|Segmentation fault|Aborted' "$work/stdout" "$work/stderr" ||
    [[ $(cat "$work/stdout" "$work/stderr" | grep -c -e "$stopped" -e 'simulated broker ended' -e 'did not start') -ne 1 ]]; then
    fail "$what: more said of the broker's end than '$said', or a job line of bash"
  fi
  # The client's end, said once on stderr in the same words, before the broker's.
  client_lines=$(grep -F "$ended" "$work/stdout" "$work/stderr")
  [[ $client_lines == "${client_said:+$work/stderr:$client_said}" ]] ||
    fail "$what: said of the client's end '$client_lines', expected '$client_said'"
  [[ $said != *'did not start'* ]] || grep -q 'bad --quote-port' "$work/stderr" ||
    fail "$what: the broker's own message is not shown"
  [[ -z $(ls -A "$work/tmp") ]] || fail "$what: ./run left $(ls "$work/tmp") behind"
  rm -rf "${work:?}/tmp/"*
done

# --screenshot: the picture goes where it was named from the caller's folder, with the size given;
# no broker is started. Arguments, exit status, what the stand-in is given, ./run's last line.
shots=(
  "pictures/main.png|0|$work/origin/pictures/main.png|run: wrote $work/origin/pictures/main.png"
  "$work/main.png 1280 760|0|$work/main.png 1280 760|run: wrote $work/main.png"
  "main.png 1280|2||usage: ./run --screenshot FILE.png [WIDTH HEIGHT]"
)
for shot in "${shots[@]}"; do
  IFS='|' read -r arguments expected given said <<<"$shot"
  rm -f "$work/shot.args" "$work/broker.pid"
  # shellcheck disable=SC2086  # the arguments are words
  (cd "$work/origin" && CALLS=$work/calls SHOT_ARGS=$work/shot.args BROKER_PID=$work/broker.pid PATH="$work/bin:$PATH" \
    TMPDIR=$work/tmp timeout 300 "$tree/run" --screenshot $arguments >"$work/stdout" 2>"$work/stderr")
  code=$?
  what="--screenshot $arguments"
  [[ $code -eq $expected ]] || fail "$what: ./run exited $code, expected $expected"
  actual=$(paste -sd ' ' "$work/shot.args" 2>/dev/null)
  [[ $actual == "$given" ]] || fail "$what: the picture was asked of '$actual', expected '$given'"
  last=$(cat "$work/stdout" "$work/stderr" | tail -n 1)
  [[ $last == "$said" ]] || fail "$what: last line '$last', expected '$said'"
  [[ ! -e $work/broker.pid ]] || fail "$what: a broker was started"
done

# --help and -h print the usage wherever they stand, and a word that is none of ./run's or the
# broker's switches (or a valued switch without its value) is refused in one line with status 2:
# both before anything is installed, built or started.
refused_hint=' (./run --help lists what it takes)'
printf '#!/usr/bin/env bash\nexit 0\n' >"$tree/build/release/app/hvmb"
informations=(
  "--help|0|usage: ./run [BROKER SWITCHES]"
  "-h|0|usage: ./run [BROKER SWITCHES]"
  "--clock 10:00 --no-backups --help|0|usage: ./run [BROKER SWITCHES]"
  "--screenshot x.png -h|0|usage: ./run [BROKER SWITCHES]"
  "--verbose|2|run: unknown option '--verbose'$refused_hint"
  "extra|2|run: unexpected argument 'extra'$refused_hint"
  "--help extra|2|run: unexpected argument 'extra'$refused_hint"
  "--clock|2|run: --clock needs a value$refused_hint"
  "--clock 9:05 --help|0|usage: ./run [BROKER SWITCHES]"
  "--clock 23:59:59 --help|0|usage: ./run [BROKER SWITCHES]"
  "--clock 25:00|2|run: --clock '25:00' is no time of day HH:MM[:SS]$refused_hint"
  "--clock 24:00 --help|2|run: --clock '24:00' is no time of day HH:MM[:SS]$refused_hint"
  "--clock 10:60|2|run: --clock '10:60' is no time of day HH:MM[:SS]$refused_hint"
  "--clock 10:00:5|2|run: --clock '10:00:5' is no time of day HH:MM[:SS]$refused_hint"
  "--clock 10|2|run: --clock '10' is no time of day HH:MM[:SS]$refused_hint"
  "--faults split=0.2 --log|2|run: --log needs a value$refused_hint"
  "--clock 10:00 --screenshot x.png|2|run: --screenshot comes first, followed by its file and size alone$refused_hint"
)
for information in "${informations[@]}"; do
  IFS='|' read -r arguments expected said <<<"$information"
  : >"$work/calls"
  rm -f "$work/broker.pid"
  # shellcheck disable=SC2086  # the arguments are words
  CALLS=$work/calls BROKER_PID=$work/broker.pid SHOT_ARGS=$work/shot.args PATH="$work/bin:$PATH" DISPLAY=:99 \
    TMPDIR=$work/tmp timeout 300 setsid -w "$tree/run" $arguments >"$work/stdout" 2>"$work/stderr"
  code=$?
  what="./run $arguments"
  [[ $code -eq $expected ]] || fail "$what: exited $code, expected $expected"
  if [[ $expected -eq 0 ]]; then
    [[ $(head -n 1 "$work/stdout") == "$said" && ! -s $work/stderr ]] ||
      fail "$what: printed '$(head -n 1 "$work/stdout")' first, expected '$said'"
  else
    [[ $(cat "$work/stderr") == "$said" && ! -s $work/stdout ]] || fail "$what: said '$(cat "$work/stderr")', expected '$said'"
  fi
  [[ ! -s $work/calls && ! -e $work/broker.pid ]] || fail "$what: did $(paste -sd ' ' "$work/calls") before answering"
done

# Every switch of the real broker's usage line is taken and passed on, a valued one with its value.
if [[ -n $real_broker ]]; then
  usage_line=$("$real_broker" --help | head -n 1)
  switches=$(grep -oE '\[--[a-z-]+( [^]]+)?\]' <<<"$usage_line" | grep -v '^\[--help\]$')
  [[ $(wc -l <<<"$switches") -ge 12 ]] || fail "the broker's usage line names few switches: $usage_line"
  while read -r switch value; do
    switch=${switch#[}
    switch=${switch%]}
    : >"$work/calls"
    if [[ -n $value ]]; then
      given=x
      [[ $switch == --clock ]] && given=10:00
      CALLS=$work/calls PATH="$work/bin:$PATH" DISPLAY=:99 TMPDIR=$work/tmp "$tree/run" "$switch" "$given" --help >/dev/null 2>&1 ||
        fail "./run does not take the broker's $switch VALUE"
      CALLS=$work/calls PATH="$work/bin:$PATH" DISPLAY=:99 TMPDIR=$work/tmp "$tree/run" --help "$switch" >/dev/null 2>&1
      [[ $? -eq 2 ]] || fail "./run takes the broker's $switch without its value"
    else
      CALLS=$work/calls PATH="$work/bin:$PATH" DISPLAY=:99 TMPDIR=$work/tmp "$tree/run" "$switch" --help >/dev/null 2>&1 ||
        fail "./run does not take the broker's $switch"
    fi
    [[ ! -s $work/calls ]] || fail "./run $switch: did $(paste -sd ' ' "$work/calls") before answering"
  done <<<"$switches"
fi

# No display: the packages are installed first, and the hint names the one with xvfb-run.
: >"$work/calls"
env -u DISPLAY -u WAYLAND_DISPLAY CALLS=$work/calls BROKER_PID=$work/broker.pid PATH="$work/bin:$PATH" timeout 300 "$tree/run" \
  >/dev/null 2>"$work/stderr"
code=$?
[[ $code -eq 1 ]] || fail "no display: exit $code, expected 1"
[[ $(head -1 "$work/calls") == deps ]] || fail "no display: scripts/deps did not run first"
grep -q 'package xvfb' "$work/stderr" || fail "no display: the hint names no package"
grep -q 'xvfb-run -a ./run' "$work/stderr" || fail "no display: no command to run"
exit $status
