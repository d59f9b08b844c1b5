#!/usr/bin/env bash
# ./run in a copy of the tree whose build tools, broker and client are stand-ins: it passes on the
# client's exit status (a crash's included, after Ctrl+C and when the broker has ended first) and
# says once how the broker ended (stopped by it, or early with its status), and without a display it
# installs the packages first and then names the one that gives the virtual X server it suggests.
#   run_script.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! command -v xmllint >/dev/null; then
  echo "run_script: xmllint not found, skipped"
  exit 0
fi

tree=$work/tree
mkdir -p "$tree/scripts" "$tree/resources" "$tree/build/release/tools/simbroker" "$tree/build/release/app" \
  "$work/bin"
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
[[ -n ${BROKER_FAILS:-} ]] && { echo "hvmb-simbroker: bad --quote-port" >&2; exit "$BROKER_FAILS"; }
echo "trade 127.0.0.1 1"
echo "quote 127.0.0.1 2"
[[ -n ${BROKER_EXIT:-} ]] && exit "$BROKER_EXIT"
exec sleep 600
SH
chmod +x "$tree/run" "$tree/scripts/deps" "$work/bin/cmake" "$tree/build/release/tools/simbroker/hvmb-simbroker"

status=0
fail() {
  echo "run_script: $1" >&2
  cat "$work/stderr" >&2
  status=1
}

# The client's end, and the status ./run must end with, then what ./run says of the broker's end:
# that it stopped it, or how the broker had ended before. `kill -INT 0` is Ctrl+C at the terminal:
# the signal goes to ./run, the broker and the client alike (./run runs in a process group of its
# own). A broker ending by itself (BROKER_EXIT) or failing at its start (BROKER_FAILS) is the stand-in's.
wait_broker='while kill -0 "$(cat "$BROKER_PID")" 2>/dev/null; do sleep 0.05; done'
broker_gone="kill \"\$(cat \"\$BROKER_PID\")\"; $wait_broker"
broker_killed="kill -KILL \"\$(cat \"\$BROKER_PID\")\"; $wait_broker"
stopped='run: simulated broker stopped'
early='run: the simulated broker had ended early, before the client'
cases=(
  "|exit 0|0|$stopped"
  "|exit 3|3|$stopped"
  '|kill -SEGV $$|139|'"$stopped"
  '|kill -ABRT $$|134|'"$stopped"
  "|$broker_gone; exit 3|3|$early (killed by signal 15, SIGTERM)"
  "|$broker_gone; exit 0|0|$early (killed by signal 15, SIGTERM)"
  "|$broker_killed; exit 0|0|$early (killed by signal 9, SIGKILL)"
  "BROKER_EXIT=4|$wait_broker; exit 0|0|$early (exit status 4)"
  "BROKER_FAILS=2|exit 0|1|run: the simulated broker did not start (exit status 2)"
  '|kill -INT 0; exit 9|130|'"$stopped"
  "|trap 'exit 5' INT; kill -INT 0; exit 9|5|$stopped"
  "|$broker_gone; kill -INT 0; exit 9|130|$early (killed by signal 15, SIGTERM)"
)
for case in "${cases[@]}"; do
  IFS='|' read -r broker client expected said <<<"$case"
  printf '#!/usr/bin/env bash\n%s\n' "$client" >"$tree/build/release/app/hvmb"
  chmod +x "$tree/build/release/app/hvmb"
  : >"$work/calls"
  # shellcheck disable=SC2086  # the broker's setting is a word or none
  env $broker CALLS=$work/calls BROKER_PID=$work/broker.pid PATH="$work/bin:$PATH" DISPLAY=:99 \
    timeout 300 setsid -w "$tree/run" >"$work/stdout" 2>"$work/stderr"
  code=$?
  what="client '$client'${broker:+ ($broker)}"
  [[ $code -eq $expected ]] || fail "$what: ./run exited $code, expected $expected"
  # The last line of either stream is the broker's end; nothing else speaks of it, bash's own job
  # lines ("Killed", "Terminated" with the broker's command) least of all.
  last=$(tail -n 1 "$work/$([[ $said == "$stopped" ]] && echo stdout || echo stderr)")
  [[ $last == "$said" ]] || fail "$what: last line '$last', expected '$said'"
  if grep -e 'hvmb-simbroker --host' -e 'Killed' -e 'Terminated' "$work/stdout" "$work/stderr" ||
    [[ $(grep -c -e "$stopped" -e "$early" -e 'did not start' "$work/stdout" "$work/stderr" |
      awk -F: '{ n += $2 } END { print n }') -ne 1 ]]; then
    fail "$what: more said of the broker's end than '$said'"
  fi
  [[ $said != *'did not start'* ]] || grep -q 'bad --quote-port' "$work/stderr" ||
    fail "$what: the broker's own message is not shown"
done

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
