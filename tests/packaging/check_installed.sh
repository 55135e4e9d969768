#!/bin/sh
# Runs the programs of an installed tree, as a user would after installing:
#   check_installed.sh ROOT GAMES_DIR BIN_DIR MAN_DIR SOURCE_DIR BUILD_DIR VERSION
# GAMES_DIR, BIN_DIR and MAN_DIR are absolute paths inside ROOT. Fails (exit
# 1, saying why) when a program does not run as it should, or when a file
# of ROOT names the source or build tree.
set -u
root=$1 games=$2 bin=$3 man=$4 source=$5 build=$6 version=$7
work=$(mktemp -d "${TMPDIR:-/tmp}/gridwit-installed-XXXXXX") || exit 1
socket="gridwit-installed-$$"
finish() {
  tmux -L "$socket" kill-server 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 1' HUP INT TERM
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# No path into the trees the programs were built from.
for tree in "$source" "$build"; do
  found=$(grep -rlF "$tree" "$root")
  [ -z "$found" ] || fail "files that name $tree: $found"
done

[ "$("$games/gridwit" --version)" = "gridwit $version" ] || fail "gridwit --version: $("$games/gridwit" --version)"
"$games/gridwit" --help | grep -qF 'gridwit-quiz samples ~/quizzes && gridwit ~/quizzes' ||
  fail "gridwit --help does not name gridwit-quiz samples"
[ "$("$bin/gridwit-quiz" --version)" = "gridwit-quiz $version" ] || fail "gridwit-quiz --version"
[ "$("$bin/gwdb" --version)" = "gwdb $version" ] || fail "gwdb --version"
if [ -e "$games/gridwit-web" ]; then
  [ "$("$games/gridwit-web" --version)" = "gridwit-web $version" ] || fail "gridwit-web --version"
fi

# The sample quizzes come from the tool itself: no installed file is read.
data="$work/quizzes"
"$bin/gridwit-quiz" samples "$data" > "$work/samples.out" || fail "gridwit-quiz samples: $(cat "$work/samples.out")"
"$bin/gridwit-quiz" check "$data" > "$work/check.out" || fail "gridwit-quiz check: $(cat "$work/check.out")"
grep -qx "$data: 0 problems, 0 warnings" "$work/check.out" || fail "check: $(cat "$work/check.out")"
if "$bin/gridwit-quiz" samples "$data" > /dev/null 2> "$work/again.err"; then
  fail "gridwit-quiz samples made a second catalogue in $data"
fi
grep -qF 'already holds a catalogue' "$work/again.err" || fail "samples refused with: $(cat "$work/again.err")"
"$bin/gwdb" check "$data/GW.DBF" "$data/GW.NTX" | grep -qx OK || fail "gwdb check of the catalogue"

# man finds every page in the installed tree, and renders it without a warning.
for page in gridwit gridwit-quiz gwdb; do
  MANPATH="$man" man -w "$page" > /dev/null 2>&1 || fail "man does not find $page under $man"
  warnings=$(MANPATH="$man" LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings "$page" 2>&1 > /dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
done

# The pages name the folders of the prefix they were installed under.
prefix=${man%/share/man}
prefix=${prefix#"$root"}
[ -n "$prefix" ] || prefix=/
for check in "gridwit-quiz:$prefix/share/gridwit/quizzes/capitals.quiz" "gridwit:$prefix/share/doc/gridwit/GW.DOC.gz"; do
  page=${check%%:*} path=${check#*:}
  text=$(MANPATH="$man" LC_ALL=C.UTF-8 MANWIDTH=200 man "$page" 2>/dev/null)
  printf '%s\n' "$text" | grep -qF "$path" || fail "man $page does not name $path"
  if [ "$prefix" != /usr ]; then
    printf '%s\n' "$text" | grep -q '/usr/share' && fail "man $page names /usr/share under the prefix $prefix"
  fi
done

# The menu entry, its icons and the software centres' metadata, as their
# own checkers see them.
share="${man%/man}"
desktop="$share/applications/gridwit.desktop"
[ -f "$desktop" ] || fail "no menu entry $desktop"
said=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$said" ] || fail "desktop-file-validate: $said"
grep -qx 'Terminal=true' "$desktop" || fail "the menu entry does not start a terminal"
[ -x "$games/$(sed -n 's/^Exec=//p' "$desktop")" ] || fail "the menu entry runs no installed game: $(grep '^Exec=' "$desktop")"
metainfo="$share/metainfo/org.gridwit.gridwit.metainfo.xml"
said=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $said"
printf '%s\n' "$said" | grep -q '^[EWI]:' && fail "appstreamcli validate: $said"
grep -qF "<release version=\"$version\"" "$metainfo" || fail "the metadata does not name the release $version"
for size in 48 128; do
  file "$share/icons/hicolor/${size}x$size/apps/gridwit.png" | grep -qF "PNG image data, $size x $size," ||
    fail "no $size x $size icon: $(file "$share/icons/hicolor/${size}x$size/apps/gridwit.png")"
done
grep -q '<svg' "$share/icons/hicolor/scalable/apps/gridwit.svg" || fail "no scalable icon"

# The installed game on the samples, in tmux with a time limit of its own:
# the title, the menu with the first quiz, and out with Esc.
shows() {
  tries=0
  while [ $tries -lt 400 ]; do
    tmux -L "$socket" capture-pane -p -t game 2>/dev/null | grep -qF "$1" && return 0
    sleep 0.05
    tries=$((tries + 1))
  done
  echo "the screen does not show \"$1\":" >&2
  tmux -L "$socket" capture-pane -p -t game >&2
  return 1
}
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s game -c "$work" \
  "env LC_ALL=C.UTF-8 TERM=xterm-256color timeout --foreground 60 '$games/gridwit' '$data'; echo \"exit=\$?\"; sleep 60" ||
  fail "tmux did not start"
shows "G R I D W I T" || fail "no title screen"
tmux -L "$socket" send-keys -t game Enter
shows "Authors and Their Books" || fail "no quiz menu"
tmux -L "$socket" send-keys -t game Escape
shows "exit=0" || fail "the game did not end with status 0"
# gridwit-web without a folder, started where there is no catalogue: the
# player's own folder, made from the samples and named on standard error.
if [ -e "$games/gridwit-web" ]; then
  mkdir -p "$work/web-home" "$work/web-here"
  (cd "$work/web-here" && exec env -u XDG_DATA_HOME HOME="$work/web-home" timeout 60 "$games/gridwit-web" \
    --listen 127.0.0.1:0 > "$work/web.out" 2> "$work/web.err") &
  server=$!
  tries=0
  until grep -q '^Gridwit is served at http://127\.0\.0\.1:[0-9]*/$' "$work/web.out" || [ $tries -ge 400 ]; do
    sleep 0.05
    tries=$((tries + 1))
  done
  kill -TERM $server 2> /dev/null
  wait $server
  own="$work/web-home/.local/share/gridwit/quizzes"
  grep -qxF "gridwit-web: made your quiz folder $own" "$work/web.err" ||
    fail "gridwit-web did not make the player's folder: $(cat "$work/web.out" "$work/web.err")"
  [ -f "$own/GW.DBF" ] || fail "gridwit-web made no catalogue in $own"
fi
echo "the installed programs run"
