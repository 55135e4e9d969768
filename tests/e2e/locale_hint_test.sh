#!/bin/sh
# A terminal whose locale is not UTF-8: the game refuses it, and its hint
# names the command that started it with the locale that works.
#   locale_hint_test.sh GRIDWIT
set -u
game=$1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/gridwit-locale-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
hint() {
  env -i HOME="$scratch/home" PATH=/usr/bin:/bin LC_ALL=C "$@" < /dev/null 2>&1 | sed -n 's/.*for example: //p'
}
[ "$(hint "$game")" = "LANG=C.UTF-8 gridwit" ] || fail "bare: $(hint "$game")"
[ "$(hint "$game" "$scratch/my quizzes")" = "LANG=C.UTF-8 gridwit '$scratch/my quizzes'" ] ||
  fail "with a folder: $(hint "$game" "$scratch/my quizzes")"
[ "$(hint env GRIDWIT_STARTED_AS="make play" "$game")" = "LANG=C.UTF-8 make play" ] ||
  fail "under make play: $(hint env GRIDWIT_STARTED_AS="make play" "$game")"
echo "the locale's hint names how the game was started"
