#!/bin/sh
# The package on a fresh minimal Debian system, as a new player meets it:
# installed with apt into a copy of a root made by debootstrap, then
# `gridwit` with no argument, run by a new user in tmux, makes the user's
# own quiz folder from the sample quizzes and says so, shows the title and
# the menu of the five samples, and the next run plays the folder it kept.
# The same root shows what `make play` would install on a system of the
# compiler alone.
#   fresh_root_test.sh DEB_WORK SOURCE_DIR VERSION CACHE_DIR
# The root comes from debian_root.sh, made once in CACHE_DIR; without root,
# debootstrap or a Debian mirror the test is skipped with exit status 77.
set -u
work=$1 source=$2 version=$3 cache=$4
skip() {
  echo "SKIP: $*"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
command -v tmux > /dev/null || skip "tmux is not installed"
deb="$work/gridwit_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no package $deb"
base=$("$(dirname "$0")/debian_root.sh" "$cache" 2> "$work/fresh_root.err") || skip "$(cat "$work/fresh_root.err")"
suite=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/gridwit-fresh-XXXXXX") || fail "no scratch folder"
root="$scratch/root"
socket="gridwit-fresh-$$"
finish() {
  for run in 1 2; do tmux -L "$socket-$run" kill-server 2> /dev/null; done
  rm -rf "$scratch"
}
trap finish EXIT
trap 'exit 1' HUP INT TERM
cp -a "$base" "$root" || fail "cannot copy the root $base"
in_root() { chroot "$root" env DEBIAN_FRONTEND=noninteractive "$@"; }

# Installed as a user installs a downloaded package.
cp "$deb" "$root/tmp/" || fail "cannot copy the package into the root"
package="/tmp/$(basename "$deb")"
in_root apt-get install -y -q --no-download "$package" > "$root/install.log" 2>&1 ||
  in_root apt-get install -y -q "$package" > "$root/install.log" 2>&1 ||
  fail "apt-get install: $(tail -5 "$root/install.log")"
[ -x "$root/usr/games/gridwit" ] || fail "no /usr/games/gridwit"
[ -f "$root/usr/share/applications/gridwit.desktop" ] || fail "no menu entry"

in_root useradd -m -s /bin/sh player > "$root/useradd.log" 2>&1 || fail "useradd: $(cat "$root/useradd.log")"
uid=$(in_root id -u player)
own="/home/player/.local/share/gridwit/quizzes"

shows() {
  tries=0
  while [ $tries -lt 600 ]; do
    tmux -L "$pane" capture-pane -p -t game 2> /dev/null | grep -qF "$1" && return 0
    sleep 0.05
    tries=$((tries + 1))
  done
  echo "the screen does not show \"$1\":" >&2
  tmux -L "$pane" capture-pane -p -t game >&2
  return 1
}
# One run of a bare `gridwit` by the new user, from the home folder: the
# title, the menu of the samples, out with Esc. The pane's text after the
# game lands in after-RUN.
cat > "$root/tmp/run-game" << 'SCRIPT'
cd && timeout --foreground 60 gridwit
echo "exit=$?"
SCRIPT
play() {
  pane="$socket-$1"
  tmux -L "$pane" -f /dev/null new-session -d -x 80 -y 25 -s game \
    "chroot --userspec=player:player $root /usr/bin/env -i HOME=/home/player USER=player LOGNAME=player \
       PATH=/usr/local/bin:/usr/bin:/bin:/usr/games TERM=xterm-256color LANG=C.UTF-8 /bin/sh /tmp/run-game; sleep 60" ||
    fail "tmux did not start"
  shows "G R I D W I T" || fail "run $1: no title screen"
  tmux -L "$pane" send-keys -t game Enter
  for title in "Authors and Their Books" "Chemical Elements" "Inventors and Inventions" "Painters and Paintings" \
    "World Capitals"; do
    shows "$title" || fail "run $1: the menu does not show $title"
  done
  tmux -L "$pane" send-keys -t game Escape
  shows "exit=0" || fail "run $1: the game did not end with status 0"
  tmux -L "$pane" capture-pane -p -t game > "$root/after-$1"
  tmux -L "$pane" kill-server
}

play 1
grep -qxF "gridwit: made your quiz folder $own" "$root/after-1" ||
  fail "the first run did not say where it made the folder: $(cat "$root/after-1")"
[ -f "$root$own/GW.DBF" ] || fail "no catalogue in $own"
[ "$(stat -c %u "$root$own/GW.DBF")" = "$uid" ] || fail "$own/GW.DBF is not the player's"
touch "$root$own/kept" && chown "$uid" "$root$own/kept"
play 2
grep -qF "made your quiz folder" "$root/after-2" && fail "the second run made the folder again: $(cat "$root/after-2")"
[ -f "$root$own/kept" ] && [ -f "$root$own/GW.DBF" ] || fail "the second run did not keep $own"

# `make play` on this system of no compiler: the packages apt would install
# for the play list, as make play asks for them, hold none of the test list
# but those of every standard Debian system (priority required or
# important: procps, which cmake needs).
play_list=$(make --no-print-directory -s -C "$source" print-PLAY_PACKAGES)
test_list=$(make --no-print-directory -s -C "$source" print-TEST_PACKAGES)
# shellcheck disable=SC2086
in_root apt-get -s install -q --no-install-recommends $play_list > "$root/play.sim" 2>&1 || fail "apt-get -s install: $(tail -3 "$root/play.sim")"
installed=$(sed -n 's/^Inst \([^ ]*\) .*/\1/p' "$root/play.sim")
for p in $test_list; do
  printf '%s\n' "$installed" | grep -qx "$p" || continue
  priority=$(in_root apt-cache show --no-all-versions "$p" | sed -n 's/^Priority: //p')
  case "$priority" in
    required | important) ;;
    *) fail "make play would install $p, a package of the tests (priority $priority)" ;;
  esac
done

# Removed, the package leaves the player's folder alone.
in_root apt-get purge -y -q gridwit > "$root/purge.log" 2>&1 || fail "apt-get purge: $(tail -3 "$root/purge.log")"
[ ! -e "$root/usr/games/gridwit" ] || fail "purged, /usr/games/gridwit is still there"
[ -f "$root$own/GW.DBF" ] || fail "purging the package took the player's folder"
echo "a fresh $suite root: installed, played twice from $own, purged; make play would install $(printf '%s\n' "$installed" | wc -l) packages"
