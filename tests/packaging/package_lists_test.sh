#!/bin/sh
# The Makefile's package lists: `make play` installs only what building and
# playing need, never a package that only the tests want:
#   package_lists_test.sh SOURCE_DIR
set -u
source=$1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
list() { make --no-print-directory -s -C "$source" "print-$1"; }
play=$(list PLAY_PACKAGES) test=$(list TEST_PACKAGES) package=$(list PACKAGE_PACKAGES) all=$(list DEB_PACKAGES)
[ -n "$play" ] && [ -n "$test" ] || fail "empty lists: play '$play', test '$test'"
for p in $play; do
  for q in $test $package; do
    [ "$p" != "$q" ] || fail "$p is on the play list and on another"
  done
done
for p in $play $package $test; do
  printf '%s\n' $all | grep -qx "$p" || fail "$p is not on DEB_PACKAGES, which make test installs"
done

# What `make play` and `make install` would install, from the commands they
# would run in a tree not made yet: the play list and nothing more.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/gridwit-lists-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
for goal in play play-web install; do
  make --no-print-directory -n -C "$source" BUILD="$scratch/build" "$goal" > "$scratch/commands" 2>&1 ||
    fail "make -n $goal: $(cat "$scratch/commands")"
  asked=$(sed -n 's#^\./scripts/ensure-packages ##p' "$scratch/commands" | tr ' ' '\n' | grep -v '^-' | sort -u | grep .)
  grep -q '^\./scripts/ensure-packages --no-install-recommends ' "$scratch/commands" ||
    fail "make $goal installs what the packages only recommend"
  [ "$asked" = "$(printf '%s\n' $play | sort -u)" ] || fail "make $goal installs: $asked"
done
make --no-print-directory -n -C "$source" BUILD="$scratch/build" test > "$scratch/commands" 2>&1
grep -q "^\./scripts/ensure-packages $all\$" "$scratch/commands" || fail "make test does not install DEB_PACKAGES"
echo "make play installs: $play"
