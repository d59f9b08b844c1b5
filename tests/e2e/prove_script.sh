#!/usr/bin/env bash
# scripts/prove-fresh-debian reads its --faketime moment before anything else: a moment it cannot read
# is refused at once with status 2 (it used to run the faked suite at 1970 after an hour's work), and
# the README gives the form that the script's usage gives.
#   prove_script.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
script=$source_dir/scripts/prove-fresh-debian
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Not empty, so that a moment it takes ends the run at once (or at the root check) and nothing is built.
mkdir -p "$work/root" && touch "$work/root/keep"
status=0

while IFS='|' read -r moment expected; do
  out=$("$script" "$work/root" --faketime "$moment" 2>&1)
  got=$?
  refused=no
  [[ $got -eq 2 && $out == *"is no moment"* ]] && refused=yes
  if [[ $refused != "$expected" ]]; then
    echo "prove_script: --faketime '$moment': refused=$refused (status $got), expected refused=$expected: $out" >&2
    status=1
  fi
done <<'CASES'
2026-12-17 08:50|no
2026-12-17 08:50:30|no
2028-02-29 23:59|no
2026-13-45 10:00|yes
2026-02-29 10:00|yes
2026-12-17 24:30|yes
2026-12-17 10:60|yes
2026-12-17|yes
tomorrow 10:00|yes
2026-12-17 10:00 UTC|yes
|yes
CASES

form=$("$script" 2>&1 | grep -o "\-\-faketime '[^']*'")
if [[ -z $form ]] || ! grep -qF -- "\`$form\`" "$source_dir/README.md"; then
  echo "prove_script: the README does not give the usage's form ($form)" >&2
  status=1
fi
exit $status
