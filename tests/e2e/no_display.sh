#!/usr/bin/env bash
# Without a display hvmb says that none was found and how to run it headless, and ends with exit
# status 1, instead of Qt's abort: with no display named at all, and with one named that cannot be
# opened.
#   no_display.sh HVMB
set -uo pipefail
hvmb=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# A display number with no server: the first free one from 4242 on.
free=4242
while [[ -e /tmp/.X11-unix/X$free || -e /tmp/.X$free-lock ]]; do
  free=$((free + 1))
done

while IFS='|' read -r description settings reason; do
  # shellcheck disable=SC2086  # the settings are words for env
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $settings XDG_DATA_HOME="$work/data" \
    XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work" timeout 120 "$hvmb" >/dev/null 2>"$work/stderr"
  code=$?
  message=$(cat "$work/stderr")
  expected="hvmb: no display found ($reason), and hvmb opens a window."
  if [[ $code -ne 1 || $message != *"$expected"* || $message != *"xvfb-run -a $hvmb"* ]]; then
    echo "no_display: $description: exit $code, expected 1 with \"$expected\" and the xvfb-run line:" >&2
    echo "$message" >&2
    status=1
  fi
  if [[ $message == *"Reinstalling the application"* ]]; then
    echo "no_display: $description: Qt's abort message is shown: $message" >&2
    status=1
  fi
done <<CASES
no display named||neither DISPLAY nor WAYLAND_DISPLAY is set
an X display without a server|DISPLAY=:$free|could not open DISPLAY=":$free"
CASES
exit $status
