# Sourced by the project's scripts (POSIX sh and bash): --help and the refusal of a word a script
# does not take, both answered before the script does any work.

# words_help SCRIPT USAGE: USAGE, then the comment at the top of SCRIPT (up to its `set -e` line).
words_help() {
  printf '%s\n\n' "$2"
  sed -n '2,/^set -e/p' "$1" | sed '$d; s/^# \{0,1\}//'
  exit 0
}

# words_refuse NAME USAGE WHY: one line on the word, then the usage, on stderr; status 2.
words_refuse() {
  printf '%s: %s\n%s\n' "$1" "$3" "$2" >&2
  exit 2
}

# words_none NAME SCRIPT USAGE [WORD...]: for a script that takes no word but --help (-h).
words_none() {
  words_name=$1
  words_script=$2
  words_usage=$3
  shift 3
  words_asked=
  for words_word in "$@"; do
    case $words_word in
      --help | -h) words_asked=yes ;;
      -*) words_refuse "$words_name" "$words_usage" "unknown option '$words_word'" ;;
      *) words_refuse "$words_name" "$words_usage" "unexpected argument '$words_word'" ;;
    esac
  done
  if [ -n "$words_asked" ]; then
    words_help "$words_script" "$words_usage"
  fi
}
