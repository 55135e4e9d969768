#!/bin/sh
# cmake --install into a DESTDIR under /usr (games in /usr/games, the tools
# in /usr/bin) and under another prefix (everything in bin/), and the
# installed programs run from there:
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION
set -u
build=$1 source=$2 version=$3
here=$(dirname "$0")
work=$(mktemp -d "${TMPDIR:-/tmp}/gridwit-install-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

DESTDIR="$work/root" cmake --install "$build" --prefix /usr > "$work/install.log" 2>&1 ||
  fail "cmake --install: $(cat "$work/install.log")"
usr="$work/root/usr"
for file in games/gridwit bin/gridwit-quiz bin/gwdb share/man/man6/gridwit.6.gz share/man/man1/gridwit-quiz.1.gz \
  share/man/man1/gwdb.1.gz share/doc/gridwit/GW.DOC.gz share/doc/gridwit/README.md.gz share/doc/gridwit/copyright \
  share/doc/gridwit/doc/xbase-formats.md.gz \
  share/gridwit/quizzes/capitals.quiz; do
  [ -f "$usr/$file" ] || fail "/usr/$file is not installed"
done
for game in gridwit gridwit-web; do
  [ ! -e "$usr/bin/$game" ] || fail "$game is in /usr/bin, not in /usr/games"
done
if [ -e "$build/gridwit-web" ]; then
  [ -x "$usr/games/gridwit-web" ] && [ -f "$usr/share/man/man6/gridwit-web.6.gz" ] || fail "gridwit-web is not installed"
fi
for quiz in "$source"/data/*.quiz; do
  cmp -s "$quiz" "$usr/share/gridwit/quizzes/$(basename "$quiz")" || fail "$(basename "$quiz") is not installed as it is"
done
[ ! -e "$usr/share/lintian" ] || fail "lintian's override file is installed outside a Debian package"
"$here/check_installed.sh" "$work/root" "$usr/games" "$usr/bin" "$usr/share/man" "$source" "$build" "$version" || exit 1

# A prefix of its own within a DESTDIR, as `make install PREFIX=/opt/x DESTDIR=...`
# installs it: the pages name the prefix's folders.
DESTDIR="$work/opt-root" cmake --install "$build" --prefix /opt/x > "$work/install.log" 2>&1 ||
  fail "cmake --install --prefix /opt/x: $(cat "$work/install.log")"
opt="$work/opt-root/opt/x"
"$here/check_installed.sh" "$work/opt-root" "$opt/bin" "$opt/bin" "$opt/share/man" "$source" "$build" "$version" || exit 1

# Any other prefix: the games beside the tools in bin/.
cmake --install "$build" --prefix "$work/opt" > "$work/install.log" 2>&1 || fail "cmake --install --prefix"
[ -x "$work/opt/bin/gridwit" ] && [ -x "$work/opt/bin/gwdb" ] || fail "not in $work/opt/bin: $(ls "$work/opt/bin")"
[ ! -e "$work/opt/games" ] || fail "a games folder under a prefix other than /usr"
[ "$("$work/opt/bin/gridwit" --version)" = "gridwit $version" ] || fail "the game under $work/opt"
echo "installed and run from $work"
