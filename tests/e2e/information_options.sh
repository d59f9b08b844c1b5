#!/usr/bin/env bash
# hvmb --help and --version print and end with status 0 before anything else: with no display, with
# a display named that cannot be opened, and from a folder without a bundle. The help names, in one
# line, the command of a clone of the sources that makes a picture of the window, and every
# environment variable the program reads. An option
# it does not know ends it with status 2.
#   information_options.sh HVMB
set -uo pipefail
hvmb=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "information_options: $1" >&2
  status=1
}

# A display number with no server: the first free one from 4242 on.
free=4242
while [[ -e /tmp/.X11-unix/X$free || -e /tmp/.X$free-lock ]]; do
  free=$((free + 1))
done
# A copy of the program with no bundle beside it.
mkdir "$work/bare"
cp "$hvmb" "$work/bare/hvmb"

run() {  # PROGRAM SETTINGS... -- ARGUMENTS...: its output in $work/out and $work/err, its status
  local program=$1
  shift
  local settings=()
  while [[ $1 != -- ]]; do
    settings+=("$1")
    shift
  done
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${settings[@]}" XDG_DATA_HOME="$work/data" \
    XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work" timeout 120 "$program" "$@" >"$work/out" 2>"$work/err"
}

help_names=(
  'usage: hvmb [--help | --version]'
  'Without a display, ./run --screenshot in a clone of the sources draws the main window (README.md).'
  'any other option or argument is refused (status 2)'
  DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_DATA_HOME XDG_STATE_HOME HVMB_TEST_SOCKET
)
while IFS='|' read -r description program settings; do
  for arguments in --help -h '--version' '--help --version' '-platform offscreen --help' '-style Fusion --version' \
    '--version -display :0'; do
    # shellcheck disable=SC2086  # the settings and arguments are words
    run "$program" $settings -- $arguments
    code=$?
    what="$description, hvmb $arguments"
    [[ $code -eq 0 ]] || fail "$what: exit $code, expected 0; stderr: $(cat "$work/err")"
    [[ ! -s $work/err ]] || fail "$what: wrote to stderr: $(cat "$work/err")"
    if [[ $arguments == *--help* || $arguments == -h ]]; then
      [[ $(head -1 "$work/out") == 'usage: hvmb [--help | --version]' ]] || fail "$what: no usage line first"
      for name in "${help_names[@]}"; do
        grep -qF -- "$name" "$work/out" || fail "$what: the help does not name $name"
      done
      # The installed program cannot make the picture: one line says where it is made.
      [[ $(grep -ciE 'screenshot|picture|WIDTH|HEIGHT' "$work/out") -eq 1 ]] ||
        fail "$what: more than one line on the picture: $(grep -iE 'screenshot|picture|WIDTH|HEIGHT' "$work/out")"
    else
      [[ $(cat "$work/out") =~ ^hvmb\ [0-9]+\.[0-9]+ ]] || fail "$what: printed '$(cat "$work/out")'"
    fi
  done
done <<CASES
no display named|$hvmb|
an X display without a server|$hvmb|DISPLAY=:$free
no bundle beside the program|$work/bare/hvmb|
CASES

# An option or argument hvmb does not know, left over once Qt has taken its own: named, with the
# usage, on stderr, and status 2, before any window opens; beside --help or --version too, which
# then print nothing.
while IFS='|' read -r arguments said; do
  # shellcheck disable=SC2086  # the arguments are words
  run "$hvmb" QT_QPA_PLATFORM=offscreen -- $arguments
  code=$?
  what="hvmb $arguments"
  [[ $code -eq 2 ]] || fail "$what: exit $code, expected 2; stderr: $(cat "$work/err")"
  [[ ! -s $work/out ]] || fail "$what: wrote to stdout: $(cat "$work/out")"
  expected=$(printf '%s\n%s\n%s' "hvmb: $said" 'usage: hvmb [--help | --version]' \
    "hvmb --help says more.")
  [[ $(cat "$work/err") == "$expected" ]] || fail "$what: stderr '$(cat "$work/err")', expected '$expected'"
done <<CASES
--verison|unknown option '--verison'
extra-arg|unexpected argument 'extra-arg'
-platform offscreen -x|unknown option '-x'
--version-x|unknown option '--version-x'
--version extra|unexpected argument 'extra'
-h extra-arg|unexpected argument 'extra-arg'
--help --verison|unknown option '--verison'
--version -platform offscreen -x|unknown option '-x'
CASES
exit $status
