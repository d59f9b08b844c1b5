#!/usr/bin/env bash
# hvmb-screenshot's WIDTH and HEIGHT: a word that is no number, a size above the largest (both
# before the application starts) or below the main window's smallest with quotes alone is refused
# with status 1 and one line that says which; the smallest size itself gives a picture that wide.
#   sizes.sh HVMB_SCREENSHOT
set -uo pipefail
shot=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
status=0
# The picture as ./run --screenshot takes it: its stderr without the offscreen plugin's notes.
shoot() {  # FILE WIDTH HEIGHT: the status, and stderr in $work/err
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" timeout 600 "$shot" "$@" 2>"$work/all"
  local code=$?
  grep -v 'This plugin does not support' "$work/all" >"$work/err"
  return $code
}
fail() {
  echo "screenshot_sizes: $1" >&2
  status=1
}

while IFS='|' read -r width height said; do
  what="$width x $height"
  rm -f "$work/refused.png"
  shoot "$work/refused.png" "$width" "$height"
  code=$?
  [[ $code -eq 1 ]] || fail "$what: exit $code, expected 1; stderr: $(cat "$work/err")"
  [[ $(cat "$work/err") == "hvmb-screenshot: $said" ]] ||
    fail "$what: stderr '$(cat "$work/err")', expected 'hvmb-screenshot: $said'"
  [[ ! -e $work/refused.png ]] || fail "$what: a picture was written"
done <<'CASES'
700|500|700 x 500 is too small: the main window is at least 969 x 417
968|417|968 x 417 is too small: the main window is at least 969 x 417
969|416|969 x 416 is too small: the main window is at least 969 x 417
3841|2160|3841 x 2160 is too large: the window is at most 3840 x 2160
3840|2161|3840 x 2161 is too large: the window is at most 3840 x 2160
100000|100000|100000 x 100000 is too large: the window is at most 3840 x 2160
abc|480|the width "abc" is not a number
800|4x0|the height "4x0" is not a number
-800|480|the width "-800" is not a number
CASES

# The smallest size (the demo broker's, with quotes alone, as the README and hvmb --help say) is
# drawn, at that width and with the menu bar above the content's height.
shoot "$work/smallest.png" 969 417
code=$?
[[ $code -eq 0 ]] || fail "969 x 417: exit $code; stderr: $(cat "$work/err")"
if [[ -e $work/smallest.png ]]; then
  # The PNG header's width and height, big-endian, from byte 16.
  read -r -a header < <(od -An -tu1 -j16 -N8 "$work/smallest.png")
  picture_width=$(((header[0] << 24) | (header[1] << 16) | (header[2] << 8) | header[3]))
  picture_height=$(((header[4] << 24) | (header[5] << 16) | (header[6] << 8) | header[7]))
  [[ $picture_width -eq 969 ]] || fail "969 x 417: the picture is $picture_width wide"
  [[ $picture_height -gt 417 ]] || fail "969 x 417: the picture is $picture_height high, without its menu bar"
else
  fail "969 x 417: no picture"
fi
exit $status
