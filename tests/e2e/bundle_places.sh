#!/usr/bin/env bash
# hvmb finds its bundle only relative to itself: resources/ beside it or, installed, ../share/hvmb.
# A copy run elsewhere never reads the bundle of the tree it was built in; a bundle that others
# could write is refused; without a usable bundle hvmb names the places it looked at and ends with
# exit status 1 before any window. `cmake --install` gives a program that starts on its bundle.
#   bundle_places.sh HVMB BUILD_DIR
set -uo pipefail
hvmb=$1
build=$2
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

copy() {  # FOLDER: a copy of the program in FOLDER/bin, alone
  mkdir -p "$1/bin"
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

# Installed to a prefix, the program starts on its bundle: its login window comes up.
(umask 0002 && cmake --install "$build" --prefix "$work/prefix" >/dev/null) || fail "cmake --install failed"
for part in share/hvmb share/hvmb/vIdari.xml; do
  [[ $(stat -c %a "$work/prefix/$part") == 755 || $(stat -c %a "$work/prefix/$part") == 644 ]] ||
    fail "installed $part has mode $(stat -c %a "$work/prefix/$part")"
done
mkdir -m 0700 "$work/hook"
socket="$work/hook/socket"
HVMB_TEST_SOCKET="$socket" XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen \
  "$work/prefix/bin/hvmb" >/dev/null 2>"$work/stderr" &
pid=$!
for _ in $(seq 1200); do  # a hang guard: up to 120 s for the socket to appear
  [[ -S $socket ]] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
# Its login window shows what only the bundle names: the first branch.
texts=$(python3 - "$socket" <<'PY'
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
s.sendall(b"texts\t*\n")
answer = b""
while not answer.endswith(b"\n"):
    chunk = s.recv(65536)
    if not chunk:
        break
    answer += chunk
print(answer.decode())
PY
)
branch=$(sed -n 's/.*<ITEM ID="[0-9]*" Name="\([^"]*\)".*/\1/p' "$work/prefix/share/hvmb/vIdari.xml" | head -1)
if [[ -z $branch || $texts != *"\"$branch\""* ]]; then
  fail "the installed program's login window does not show the bundle's branch \"$branch\": $texts"
  cat "$work/stderr" >&2
fi
kill -TERM "$pid" 2>/dev/null
wait "$pid"
exit $status
