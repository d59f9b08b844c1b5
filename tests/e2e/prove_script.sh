#!/usr/bin/env bash
# scripts/prove-fresh-debian reads its --faketime moment (UTC, whatever this machine's zone) before
# anything else: a moment it cannot read is refused at once with status 2 (it used to run the faked suite at 1970 after an hour's work), and
# the README gives the form that the script's usage gives. --help and -h print its usage with status
# 0, and a word it does not take is refused in one line with status 2, before anything is made,
# installed or started.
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
  # The moment is the root's, in UTC: an hour that this machine's zone skips is one.
  out=$(TZ=Europe/Berlin "$script" "$work/root" --faketime "$moment" 2>&1)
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
2026-03-29 02:30|no
2026-13-45 10:00|yes
2026-02-29 10:00|yes
2026-12-17 24:30|yes
2026-12-17 10:60|yes
2026-12-17|yes
tomorrow 10:00|yes
2026-12-17 10:00 UTC|yes
|yes
CASES

# Stand-ins that record a start of the proof's work, from a folder of its own where nothing may be made.
mkdir -p "$work/bin" "$work/here"
for tool in debootstrap apt-get chroot mount git; do
  printf '#!/bin/sh\necho %s >>"%s"\nexit 1\n' "$tool" "$work/started" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
usage="usage: scripts/prove-fresh-debian ROOT [--faketime 'YYYY-MM-DD HH:MM[:SS]']"
hint=' (scripts/prove-fresh-debian --help says what it takes)'
while IFS='|' read -r arguments expected said; do
  rm -f "$work/started"
  # shellcheck disable=SC2086  # the arguments are words
  (cd "$work/here" && PATH="$work/bin:$PATH" timeout 60 "$script" $arguments >"$work/out" 2>"$work/err")
  got=$?
  what="prove-fresh-debian $arguments"
  [[ $got -eq $expected ]] || { echo "prove_script: $what: status $got, expected $expected" >&2; status=1; }
  if [[ $expected -eq 0 ]]; then
    [[ $(head -n 1 "$work/out") == "$usage" && ! -s $work/err ]] ||
      { echo "prove_script: $what: printed '$(head -n 1 "$work/out")' first" >&2; status=1; }
  elif [[ $(cat "$work/err") != "$said" ]]; then
    echo "prove_script: $what: said '$(cat "$work/err")', expected '$said'" >&2
    status=1
  fi
  if [[ -e $work/started || -n $(ls -A "$work/here") ]]; then
    echo "prove_script: $what: started $(cat "$work/started" 2>/dev/null) or made $(ls -A "$work/here")" >&2
    status=1
    rm -rf "${work:?}/here/"*
  fi
done <<CASES
--help|0|
-h|0|
$work/root --help|0|
--help --faketime 2026-12-17|0|
--bogus|2|prove: unknown option '--bogus'$hint
$work/root --faketim 2026-12-17|2|prove: unknown option '--faketim'$hint
$work/root extra|2|prove: unexpected argument 'extra' after ROOT $work/root$hint
$work/root --faketime|2|prove: --faketime needs a moment 'YYYY-MM-DD HH:MM[:SS]'$hint
|2|$usage
CASES

form=$("$script" 2>&1 | grep -o "\-\-faketime '[^']*'")
if [[ -z $form ]] || ! grep -qF -- "\`$form\`" "$source_dir/README.md"; then
  echo "prove_script: the README does not give the usage's form ($form)" >&2
  status=1
fi
exit $status
