#!/bin/sh
# The manual pages render without a warning, have every section a user looks
# for, carry the project's version, and name every option and command that
# their program's --help names:
#   man_pages_test.sh VERSION PAGE[=PROGRAM] ...
set -u
version=$1
shift
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
for spec in "$@"; do
  page=${spec%%=*}
  program=
  [ "$page" = "$spec" ] || program=${spec#*=}
  name=$(basename "$page")
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 > /dev/null)
  [ -z "$warnings" ] || fail "$name: $warnings"
  text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$page" 2>/dev/null)
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    printf '%s\n' "$text" | grep -qx "$section" || fail "$name has no section $section"
  done
  for variable in GRIDWIT_PRINTER NO_COLOR TERM; do
    printf '%s\n' "$text" | grep -qw "$variable" || fail "$name does not mention $variable"
  done
  head -1 "$page" | grep -qF "\"gridwit $version\"" || fail "$name is not marked gridwit $version"
  [ -n "$program" ] || continue
  help=$("$program" --help 2>&1)
  for option in $(printf '%s\n' "$help" | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    printf '%s\n' "$text" | grep -qF -- "$option" || fail "$name does not name $option"
  done
  # Commands: the word after the program's name on each usage line
  # ("usage: gwdb dump TABLE [INDEX]", "       gwdb check TABLE INDEX").
  tool=$(basename "$program")
  commands=$(printf '%s\n' "$help" | sed -n "s/^\([Uu]sage:\)\{0,1\} *$tool \([a-z]\{1,\}\).*/\2/p" | awk '!seen[$0]++')
  for command in $commands; do
    printf '%s\n' "$text" | grep -qE "^ +$command( |$)" || fail "$name does not describe the command $command"
  done
  # --help says what each command does, in the order of the page's COMMANDS.
  [ -n "$commands" ] || continue
  described=$(printf '%s\n' "$text" | awk '/^COMMANDS$/ { on = 1; next } /^[A-Z][A-Z ]*$/ { on = 0 } on' |
    sed -n 's/^       \([a-z]\{1,\}\)\( .*\)\{0,1\}$/\1/p' | awk '!seen[$0]++')
  [ "$(echo $commands)" = "$(echo $described)" ] ||
    fail "$name describes the commands in the order '$(echo $described)', --help in '$(echo $commands)'"
  for command in $commands; do
    said=$(printf '%s\n' "$help" | awk -v c="$command" '$1 == "'"$tool"'" && $2 == c { getline; print; exit }')
    case "$said" in
      "      "[a-z]*) ;;
      *) fail "$tool --help does not say what $command does" ;;
    esac
  done
done
[ $failed = 0 ] && echo "the manual pages are sound"
exit $failed
