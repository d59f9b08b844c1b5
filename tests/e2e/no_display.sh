#!/usr/bin/env bash
# Without a display hvmb says that none was found and how to run it headless, and ends with exit
# status 1, instead of Qt's abort: with no display named at all, and with one named that cannot be
# opened. A word on the command line that neither hvmb nor Qt takes is named first, with the usage,
# and hvmb ends with status 2, whether no display is named or the one named cannot be opened. A
# platform Qt has no plugin for is named as such, not as a missing display.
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

# Runs hvmb with SETTINGS in its environment and ARGUMENTS, words each: its status in $code, its
# stderr in $message.
run() {  # SETTINGS ARGUMENTS
  # shellcheck disable=SC2086  # the settings and arguments are words
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $1 XDG_DATA_HOME="$work/data" \
    XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work" timeout 120 "$hvmb" $2 >"$work/stdout" 2>"$work/stderr"
  code=$?
  message=$(cat "$work/stderr")
}

while IFS='|' read -r description settings arguments code_expected said; do
  run "$settings" "$arguments"
  if [[ $code_expected -eq 1 ]]; then
    expected="hvmb: no display found ($said), and hvmb opens a window."
    if [[ $code -ne 1 || $message != *"$expected"* || $message != *"xvfb-run -a $hvmb"* ]]; then
      echo "no_display: $description: exit $code, expected 1 with \"$expected\" and the xvfb-run line:" >&2
      echo "$message" >&2
      status=1
    fi
  else
    expected=$(printf '%s\n%s\n%s' "hvmb: $said" 'usage: hvmb [--help | --version]' 'hvmb --help says more.')
    if [[ $code -ne 2 || $message != "$expected" || -s $work/stdout ]]; then
      echo "no_display: $description: exit $code, expected 2 with \"$expected\" alone:" >&2
      echo "$message" >&2
      status=1
    fi
  fi
  if [[ $message == *"Reinstalling the application"* ]]; then
    echo "no_display: $description: Qt's abort message is shown: $message" >&2
    status=1
  fi
done <<CASES
no display named|||1|neither DISPLAY nor WAYLAND_DISPLAY is set
an X display without a server|DISPLAY=:$free||1|could not open DISPLAY=":$free"
an X display without a server on the command line||-display :$free|1|could not open -display :$free
no display named, Qt's own options||-style fusion -reverse|1|neither DISPLAY nor WAYLAND_DISPLAY is set
no display named, a mistyped option||--verison|2|unknown option '--verison'
no display named, an argument||extra-arg|2|unexpected argument 'extra-arg'
no display named, Qt's option and a mistyped one||-style fusion --verison|2|unknown option '--verison'
an X display without a server, a mistyped option|DISPLAY=:$free|--verison|2|unknown option '--verison'
an X display without a server, an argument|DISPLAY=:$free|extra-arg|2|unexpected argument 'extra-arg'
an X display without a server, Qt's options|DISPLAY=:$free|-style fusion --reverse -widgetcount|1|could not open DISPLAY=":$free"
an X display without a server, Qt's option and a mistyped one|DISPLAY=:$free|-stylesheet=x.qss -name y -x|2|unknown option '-x'
an X display without a server on the command line, an argument||-display :$free -reverse extra-arg|2|unexpected argument 'extra-arg'
CASES

# A platform that Qt has no plugin for is named, with where it was named and the platforms there are,
# and not taken for a missing display: named by the variable or on the command line, with a display
# or without. A word no one takes is still named first.
while IFS='|' read -r description settings arguments code_expected said; do
  run "$settings" "$arguments"
  if [[ $code -ne $code_expected || $message != *"$said"* || $message == *"no display found"* ||
    ($code_expected -eq 1 && ($message != *offscreen* || $(grep -c '^hvmb:' <<<"$message") -ne 1)) ]]; then
    echo "no_display: $description: exit $code, expected $code_expected with \"$said\" alone:" >&2
    echo "$message" >&2
    status=1
  fi
done <<CASES
an unknown platform|QT_QPA_PLATFORM=bogus||1|hvmb: Qt has no platform plugin "bogus" (QT_QPA_PLATFORM="bogus"); it has
an unknown platform beside a display|QT_QPA_PLATFORM=bogus DISPLAY=:$free||1|hvmb: Qt has no platform plugin "bogus" (QT_QPA_PLATFORM="bogus"); it has
an unknown platform on the command line||-platform bogus|1|hvmb: Qt has no platform plugin "bogus" (-platform bogus); it has
an unknown platform and a mistyped option|QT_QPA_PLATFORM=bogus|--verison|2|hvmb: unknown option '--verison'
CASES
exit $status
