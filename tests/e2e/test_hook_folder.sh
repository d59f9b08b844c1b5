#!/usr/bin/env bash
# hvmb's command socket for the end-to-end tests drives a trading client, so hvmb refuses (exit 2,
# before any window) a socket folder that is open to others, not a real folder, or not the user's.
#   test_hook_folder.sh HVMB
set -uo pipefail
hvmb=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 0700 "$work/private"
status=0
refused() {  # DESCRIPTION FOLDER
  HVMB_TEST_SOCKET="$2/hook" XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen \
    timeout 120 "$hvmb" >/dev/null 2>"$work/stderr"
  local code=$?
  if [[ $code -ne 2 ]] || ! grep -q 'HVMB_TEST_SOCKET must be in a folder' "$work/stderr"; then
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
exit $status
