#!/usr/bin/env bash
# hvmb finds its bundle only relative to itself: resources/ beside it or, installed, ../share/hvmb.
# A copy run elsewhere never reads the bundle of the tree it was built in; a bundle that others
# could write, or swap through a folder on the way down from the prefix, is refused, and so is one
# that lacks one of its three files; without a usable bundle hvmb names the places it looked at and
# ends with exit status 1 before any window. `cmake --install` gives bin/hvmb and
# bin/hvmb-simbroker, which run the demo from the prefix.
#   bundle_places.sh HVMB BUILD_DIR SOURCE_DIR
set -uo pipefail
hvmb=$1
build=$2
source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bundle=$(dirname "$hvmb")/resources
status=0
fail() {
  echo "bundle_places: $*" >&2
  status=1
}

# Runs the copy in FOLDER/bin and expects the refusal naming each place with its reason.
refused() {  # DESCRIPTION FOLDER REASON...
  local description=$1 folder=$2
  shift 2
  XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen timeout 120 "$folder/bin/hvmb" >/dev/null 2>"$work/stderr"
  local code=$?
  local line
  line=$(grep '^hvmb: no usable bundle' "$work/stderr")
  if [[ $code -ne 1 || -z $line ]]; then
    fail "$description: exit $code, expected 1 with the message"
    cat "$work/stderr" >&2
    return
  fi
  for reason in "$@"; do
    [[ $line == *"$reason"* ]] || fail "$description: the message lacks \"$reason\": $line"
  done
}

# Waits for COMMAND to succeed while the process PID lives, up to LIMIT seconds of the clock: a guard
# against a hang, not a measure. Says the step first, so that a run ended from outside shows where it
# stood, and names the step it gave up on, and why.
await() {  # STEP LIMIT PID COMMAND...
  local step=$1 limit=$2 pid=$3
  shift 3
  echo "bundle_places: waiting for $step (up to $limit s)"
  local deadline=$((SECONDS + limit))
  until "$@"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      fail "waiting for $step: process $pid ended first"
      return 1
    fi
    if ((SECONDS >= deadline)); then
      fail "waiting for $step: not there after $limit s"
      return 1
    fi
    sleep 0.1
  done
}

copy() {  # FOLDER: a copy of the program in FOLDER/bin, alone; FOLDER and bin 0755
  mkdir -p "$1/bin"
  chmod 0755 "$1" "$1/bin"
  cp "$hvmb" "$1/bin/hvmb"
}
with_bundle() {  # FOLDER: and its bundle beside it, 0755 and 0644
  copy "$1"
  mkdir -m 0755 "$1/bin/resources"
  cp "$bundle"/* "$1/bin/resources/"
  chmod 0644 "$1/bin/resources"/*
}

# The tree it was built in still holds a bundle (the build's, and the sources'); the copy reads neither.
copy "$work/alone"
refused "a copy without a bundle" "$work/alone" \
  "$work/alone/bin/resources (absent)" "$work/alone/share/hvmb (absent)"

with_bundle "$work/open"
chmod 0777 "$work/open/bin/resources"
refused "a world-writable bundle folder" "$work/open" \
  "refused: $work/open/bin/resources is writable by other users" "$work/open/share/hvmb (absent)"

with_bundle "$work/group"
chmod 0664 "$work/group/bin/resources/vIdari.xml"
refused "a group-writable vIdari.xml" "$work/group" \
  "refused: $work/group/bin/resources/vIdari.xml is writable by other users"

# A planted installed bundle is refused too, rather than read in place of the absent one beside.
copy "$work/planted"
mkdir -p "$work/planted/share/hvmb"
cp "$bundle"/* "$work/planted/share/hvmb/"
chmod 0666 "$work/planted/share/hvmb/tradeFuncInfo.plist"
refused "an installed bundle with a world-writable file" "$work/planted" \
  "$work/planted/bin/resources (absent)" \
  "refused: $work/planted/share/hvmb/tradeFuncInfo.plist is writable by other users"

if [[ $(id -u) -eq 0 ]] && id nobody >/dev/null 2>&1; then
  with_bundle "$work/foreign"
  chown nobody "$work/foreign/bin/resources/scinfo2.ini"
  refused "a file of another user" "$work/foreign" \
    "refused: $work/foreign/bin/resources/scinfo2.ini belongs to another user (uid $(id -u nobody))"
fi

# Whoever can write a folder on the way down from the prefix can swap the bundle below it.
copy "$work/shared"
mkdir -m 0755 -p "$work/shared/share/hvmb"
cp "$bundle"/* "$work/shared/share/hvmb/"
chmod 0644 "$work/shared/share/hvmb"/*
chmod 0757 "$work/shared/share"
refused "a world-writable share/ above the installed bundle" "$work/shared" \
  "$work/shared/bin/resources (absent)" "refused: $work/shared/share is writable by other users"

with_bundle "$work/prefix-open"
chmod 0775 "$work/prefix-open"
refused "a group-writable prefix" "$work/prefix-open" \
  "refused: $work/prefix-open is writable by other users" "$work/prefix-open/share/hvmb (absent)"

with_bundle "$work/bin-open"
chmod 0777 "$work/bin-open/bin"
refused "a world-writable bin/ around the bundle" "$work/bin-open" \
  "refused: $work/bin-open/bin is writable by other users"

# The bundle is its three files: one missing is named.
with_bundle "$work/partial"
rm "$work/partial/bin/resources/scinfo2.ini"
refused "a bundle without scinfo2.ini" "$work/partial" \
  "$work/partial/bin/resources (no scinfo2.ini)" "$work/partial/share/hvmb (absent)"

# A word on the command line that no one takes is named before the bundle is: with a display (here
# Qt's offscreen platform), without one, and with one that cannot be opened.
free=4242
while [[ -e /tmp/.X11-unix/X$free || -e /tmp/.X$free-lock ]]; do
  free=$((free + 1))
done
for display in QT_QPA_PLATFORM=offscreen "" DISPLAY=:$free; do
  for arguments in --verison "-reverse extra-arg"; do
    # shellcheck disable=SC2086  # the setting and the arguments are words
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $display XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work" \
      timeout 120 "$work/partial/bin/hvmb" $arguments >/dev/null 2>"$work/stderr"
    code=$?
    said=$([[ $arguments == --verison ]] && echo "unknown option '--verison'" ||
      echo "unexpected argument 'extra-arg'")
    if [[ $code -ne 2 || $(head -1 "$work/stderr") != "hvmb: $said" ]]; then
      fail "a bundle without scinfo2.ini, ${display:-no display}, hvmb $arguments: exit $code, expected 2 with" \
        "'hvmb: $said': $(cat "$work/stderr")"
    fi
  done
done

# Installed to a prefix: bin/hvmb beside bin/hvmb-simbroker, the bundle in share/hvmb, nothing
# writable by others whatever the umask.
(umask 0002 && cmake --install "$build" --prefix "$work/prefix" >/dev/null) || fail "cmake --install failed"
for part in bin bin/hvmb bin/hvmb-simbroker share share/hvmb share/hvmb/vIdari.xml; do
  [[ $(stat -c %a "$work/prefix/$part") == 755 || $(stat -c %a "$work/prefix/$part") == 644 ]] ||
    fail "installed $part has mode $(stat -c %a "$work/prefix/$part" 2>&1)"
done

# The demo from the prefix: the installed broker, and the installed program on its bundle. The
# broker listens on free ports (the demo's may be taken on this machine), which the installed
# bundle's sites are moved to.
"$work/prefix/bin/hvmb-simbroker" --quote-port 0 --trade-port 0 --clock 10:00 --log "$work/requests.log" \
  >"$work/listening" 2>"$work/broker.stderr" &
broker=$!
await "the installed broker to listen" 300 "$broker" grep -q '^quote ' "$work/listening"
quote_port=$(sed -n 's/^quote [^ ]* //p' "$work/listening")
trade_port=$(sed -n 's/^trade [^ ]* //p' "$work/listening")
if [[ -z $quote_port || -z $trade_port ]]; then
  fail "the installed hvmb-simbroker did not listen"
  cat "$work/broker.stderr" >&2
fi
sed -i -e "s/Port=\"1700[0-9]\"/Port=\"$quote_port\"/g" -e "s/Port=\"17[12]0[0-9]\"/Port=\"$trade_port\"/g" \
  "$work/prefix/share/hvmb/vIdari.xml"

mkdir -m 0700 "$work/hook"
socket="$work/hook/socket"
HVMB_TEST_SOCKET="$socket" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" QT_QPA_PLATFORM=offscreen \
  "$work/prefix/bin/hvmb" >/dev/null 2>"$work/stderr" &
pid=$!
await "the installed program's command socket" 300 "$pid" test -S "$socket"
hook() {  # COMMAND ARGUMENT...: the program's one-line answer
  python3 - "$socket" "$@" <<'PY'
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
s.sendall("\t".join(sys.argv[2:]).encode() + b"\n")
answer = b""
while not answer.endswith(b"\n"):
    chunk = s.recv(65536)
    if not chunk:
        break
    answer += chunk
print(answer.decode())
PY
}
# Its login window shows what only the bundle names: the first branch.
texts=$(hook texts '*')
branch=$(sed -n 's/.*<ITEM ID="[0-9]*" Name="\([^"]*\)".*/\1/p' "$work/prefix/share/hvmb/vIdari.xml" | head -1)
if [[ -z $branch || $texts != *"\"$branch\""* ]]; then
  fail "the installed program's login window does not show the bundle's branch \"$branch\": $texts"
  cat "$work/stderr" >&2
fi
# "独立行情": the quotes come from the installed broker, and the quote list opens on them.
hook click '*' 独立行情 >/dev/null
quote_rows_shown() {
  texts=$(hook texts '*' 2>/dev/null)
  [[ $texts == *'"代码"'*'["1","'* ]]
}
await "the installed program's quote list with a row" 300 "$pid" quote_rows_shown
grep -q '"side":"quote"' "$work/requests.log" || fail "the installed broker received no quote request"
[[ $texts == *'"代码"'*'["1","'* ]] || fail "the installed program's quote list shows no row: $texts"
# Nothing of the tree it was built from is open (but what it inherited from this script's caller).
inherited=$(find /proc/$$/fd -type l -printf '%l\n' 2>/dev/null)
open_files=$(find "/proc/$pid/fd" -type l -printf '%l\n' 2>/dev/null | grep -vxF -e "$inherited"
  cat "/proc/$pid/maps" 2>/dev/null)
for tree in "$build" "$source"; do
  [[ $open_files != *"$tree/"* ]] || fail "the installed program has $tree open: $(grep -F "$tree/" <<<"$open_files")"
done
kill -TERM "$pid" "$broker" 2>/dev/null
wait "$pid" "$broker"
exit $status
