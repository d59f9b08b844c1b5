#!/usr/bin/env bash
# hvmb's command socket for the end-to-end tests drives a trading client, so hvmb refuses (exit 2,
# before any window) a socket folder that is open to others, not a real folder, or not the user's,
# and a relative socket path; and the socket file goes when hvmb is ended by SIGTERM or SIGINT.
#   test_hook_folder.sh HVMB
set -uo pipefail
hvmb=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 0700 "$work/private"
status=0
refused() {  # DESCRIPTION FOLDER [SOCKET PATH] [REFUSAL]
  HVMB_TEST_SOCKET="${3:-$2/hook}" XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen \
    timeout 120 "$hvmb" >/dev/null 2>"$work/stderr"
  local code=$?
  if [[ $code -ne 2 ]] || ! grep -q "HVMB_TEST_SOCKET must be ${4:-in a folder}" "$work/stderr"; then
    echo "test_hook_folder: $1: exit $code, expected 2 with the refusal" >&2
    cat "$work/stderr" >&2
    status=1
  fi
}
for mode in 0755 0750 0705 0770; do
  mkdir -m "$mode" "$work/open$mode"
  refused "a folder of mode $mode" "$work/open$mode"
done
ln -s "$work/private" "$work/link"
refused "a symbolic link to a private folder" "$work/link"
touch "$work/file"
chmod 0700 "$work/file"
refused "a file in place of the folder" "$work/file"
# Relative names pass the folder check against the current folder but would listen elsewhere.
for relative in private/hook ./private/hook hook; do
  pushd "$work" >/dev/null || exit 1
  refused "the relative path $relative" "$work/private" "$relative" "an absolute path"
  popd >/dev/null || exit 1
done

# Ended by a signal, hvmb takes its socket file with it.
for signal in TERM INT; do
  socket="$work/private/hook-$signal"
  HVMB_TEST_SOCKET="$socket" XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen \
    "$hvmb" >/dev/null 2>"$work/stderr" &
  pid=$!
  for _ in $(seq 1200); do  # a hang guard: up to 120 s for the socket to appear
    [[ -S "$socket" ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ ! -S "$socket" ]]; then
    echo "test_hook_folder: SIG$signal: the socket never appeared" >&2
    cat "$work/stderr" >&2
    status=1
  fi
  kill "-$signal" "$pid"
  wait "$pid"
  if [[ -e "$socket" ]]; then
    echo "test_hook_folder: SIG$signal: the socket file $socket stayed behind" >&2
    status=1
  fi
done
exit $status
