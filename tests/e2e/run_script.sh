#!/usr/bin/env bash
# ./run in a copy of the tree whose build tools, broker and client are stand-ins: it passes on the
# client's exit status (a crash's included, after Ctrl+C and when the broker has ended first), and without a display it installs the packages first
# and then names the one that gives the virtual X server it suggests.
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
echo "trade 127.0.0.1 1"
echo "quote 127.0.0.1 2"
exec sleep 600
SH
chmod +x "$tree/run" "$tree/scripts/deps" "$work/bin/cmake" "$tree/build/release/tools/simbroker/hvmb-simbroker"

status=0
fail() {
  echo "run_script: $1" >&2
  cat "$work/stderr" >&2
  status=1
}

# The client's end, and the status ./run must end with. `kill -INT 0` is Ctrl+C at the terminal: the
# signal goes to ./run, the broker and the client alike (./run runs in a process group of its own).
broker_gone='kill "$(cat "$BROKER_PID")"; while kill -0 "$(cat "$BROKER_PID")" 2>/dev/null; do sleep 0.05; done'
cases=(
  "exit 0|0"
  "exit 3|3"
  'kill -SEGV $$|139'
  'kill -ABRT $$|134'
  "$broker_gone; exit 3|3"
  "$broker_gone; exit 0|0"
  'kill -INT 0; exit 9|130'
  "trap 'exit 5' INT; kill -INT 0; exit 9|5"
  "$broker_gone; kill -INT 0; exit 9|130"
)
for case in "${cases[@]}"; do
  client=${case%|*}
  expected=${case##*|}
  printf '#!/usr/bin/env bash\n%s\n' "$client" >"$tree/build/release/app/hvmb"
  chmod +x "$tree/build/release/app/hvmb"
  : >"$work/calls"
  CALLS=$work/calls BROKER_PID=$work/broker.pid PATH="$work/bin:$PATH" DISPLAY=:99 \
    timeout 300 setsid -w "$tree/run" >/dev/null 2>"$work/stderr"
  code=$?
  [[ $code -eq $expected ]] || fail "client '$client': ./run exited $code, expected $expected"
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
