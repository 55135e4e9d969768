#!/bin/sh
# The Debian package in a clean Debian made by debootstrap (kept in
# CACHE_DIR for the next run): installed with dpkg, it makes the user
# gridwit and /var/lib/gridwit/quizzes, enables and starts nothing, and the
# service's first start fills the quizzes and serves them as gridwit;
# removed, it keeps the user and the quizzes; purged, it leaves nothing of
# its own behind, unless the administrator keeps the quizzes (debconf),
# which then stay with their user:
#   clean_install_test.sh WORK_DIR VERSION CACHE_DIR
# Skipped, with a message, without root, debootstrap or Debian's mirror.
set -u
work=$1 version=$2 cache=$3
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
skip() {
  echo "SKIP: $*"
  exit 0
}
deb="$work/gridwit_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no package $deb"
base=$("$(dirname "$0")/debian_root.sh" "$cache" 2> "$work/debian_root.err") || skip "$(cat "$work/debian_root.err")"
suite=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/gridwit-clean-XXXXXX") || exit 1
root="$scratch/root"
server=
trap '[ -z "$server" ] || kill -KILL "$server" 2> /dev/null; rm -rf "$scratch"' EXIT
trap 'exit 1' HUP INT TERM
cp -a "$base" "$root" || fail "cannot copy the clean root"
# No one at the terminal answers debconf: its defaults hold.
in_root() { DEBIAN_FRONTEND=noninteractive chroot "$root" "$@"; }
# What a system without the package holds (apart from the logs, caches and
# dpkg's records, which an install changes).
listing() {
  (cd "$root" && find . -xdev \( -path ./var/log -o -path ./var/cache -o -path ./var/lib/dpkg -o -path ./tmp -o -path ./run \
    -o -path ./var/lib/systemd/deb-systemd-helper-enabled \) -prune -o -print | sort)
}
listing > "$scratch/before"
cp "$deb" "$root/tmp/gridwit.deb"
in_root dpkg -i /tmp/gridwit.deb > "$scratch/dpkg.log" 2>&1 || fail "dpkg -i: $(cat "$scratch/dpkg.log")"

in_root getent passwd gridwit > "$scratch/user" || fail "no user gridwit"
uid=$(cut -d: -f3 "$scratch/user")
[ "$uid" -lt 1000 ] || fail "gridwit is not a system user: $(cat "$scratch/user")"
in_root getent group gridwit > /dev/null || fail "no group gridwit"
gid=$(cut -d: -f4 "$scratch/user")
# Owners by number: the names are the root's, not this system's.
[ "$(stat -c %u:%g "$root/var/lib/gridwit/quizzes")" = "$uid:$gid" ] ||
  fail "/var/lib/gridwit/quizzes: $(ls -ld "$root/var/lib/gridwit/quizzes" 2>&1)"
[ -z "$(ls -A "$root/var/lib/gridwit/quizzes")" ] || fail "the quizzes are made before the first start"
[ -f "$root/etc/default/gridwit-web" ] || fail "no /etc/default/gridwit-web"
[ -z "$(find "$root/etc/systemd" -name 'gridwit*' 2>/dev/null)" ] || fail "the service is enabled by the install"

# The service's first start, as its unit runs it: the samples, then the
# server, as gridwit.
unit="$root/lib/systemd/system/gridwit-web.service"
pre=$(sed -n 's/^ExecStartPre=//p' "$unit")
[ -n "$pre" ] || fail "the unit has no ExecStartPre"
in_root setpriv --reuid=gridwit --regid=gridwit --init-groups sh -c "eval \"\$1\"" sh "$pre" \
  > "$scratch/pre.log" 2>&1 || fail "ExecStartPre: $(cat "$scratch/pre.log")"
[ -f "$root/var/lib/gridwit/quizzes/GW.DBF" ] || fail "no catalogue after the first start"
[ "$(stat -c %u "$root/var/lib/gridwit/quizzes/GW.DBF")" = "$uid" ] || fail "the catalogue is not gridwit's"
in_root setpriv --reuid=gridwit --regid=gridwit --init-groups sh -c "eval \"\$1\"" sh "$pre" \
  > "$scratch/pre.log" 2>&1 || fail "ExecStartPre again: $(cat "$scratch/pre.log")"
# (chroot itself, not the function, so that $! is the server.)
chroot "$root" setpriv --reuid=gridwit --regid=gridwit --init-groups \
  /usr/games/gridwit-web --listen 127.0.0.1:0 /var/lib/gridwit/quizzes > "$scratch/served" 2>&1 &
server=$!
i=0
until grep -q "served at" "$scratch/served" || [ $i -ge 600 ] || ! kill -0 $server 2> /dev/null; do
  i=$((i + 1))
  sleep 0.1
done
kill -TERM $server 2> /dev/null
wait $server
status=$?
server=
grep -q "served at http://127.0.0.1:" "$scratch/served" || fail "gridwit-web as gridwit: $(cat "$scratch/served")"
[ $status = 0 ] || fail "gridwit-web ended with $status on SIGTERM"

# Removed: the user and the quizzes stay.
in_root dpkg -r gridwit > "$scratch/dpkg.log" 2>&1 || fail "dpkg -r: $(cat "$scratch/dpkg.log")"
in_root getent passwd gridwit > /dev/null || fail "dpkg -r removed the user"
[ -f "$root/var/lib/gridwit/quizzes/GW.DBF" ] || fail "dpkg -r removed the quizzes"
[ -f "$root/etc/default/gridwit-web" ] || fail "dpkg -r removed the options, a configuration file"

# Purged: nothing of it is left, the user neither.
in_root dpkg -P gridwit > "$scratch/dpkg.log" 2>&1 || fail "dpkg -P: $(cat "$scratch/dpkg.log")"
! in_root getent passwd gridwit > /dev/null || fail "dpkg -P left the user"
! in_root getent group gridwit > /dev/null || fail "dpkg -P left the group"
listing > "$scratch/after"
# Backups of the user files (passwd-, group-, ...) are the system's own.
diff "$scratch/before" "$scratch/after" | grep '^[<>]' | grep -vE '^> \./etc/(passwd|group|shadow|gshadow)-$' \
  > "$scratch/left"
[ ! -s "$scratch/left" ] || fail "dpkg -P left or took: $(cat "$scratch/left")"
[ -z "$(find "$root" -xdev -uid "$uid" 2>/dev/null)" ] || fail "files of gridwit's uid are left"

# Purged again, the administrator having said to keep the quizzes: they
# stay, and so does their user; the package's own files go.
in_root dpkg -i /tmp/gridwit.deb > "$scratch/dpkg.log" 2>&1 || fail "dpkg -i again: $(cat "$scratch/dpkg.log")"
in_root setpriv --reuid=gridwit --regid=gridwit --init-groups sh -c "eval \"\$1\"" sh "$pre" \
  > "$scratch/pre.log" 2>&1 || fail "ExecStartPre after the new install: $(cat "$scratch/pre.log")"
echo "gridwit gridwit/purge-quizzes boolean false" | in_root debconf-set-selections ||
  fail "debconf-set-selections"
in_root dpkg -P gridwit > "$scratch/dpkg.log" 2>&1 || fail "dpkg -P keeping the quizzes: $(cat "$scratch/dpkg.log")"
[ -f "$root/var/lib/gridwit/quizzes/GW.DBF" ] || fail "the kept quizzes went"
in_root getent passwd gridwit > /dev/null || fail "the kept quizzes' user went"
[ ! -e "$root/etc/default/gridwit-web" ] && [ ! -e "$root/lib/systemd/system/gridwit-web.service" ] ||
  fail "dpkg -P left the package's files"
echo "a clean $suite: installed (user gridwit $uid, /var/lib/gridwit/quizzes), served, removed, purged clean, and purged keeping the quizzes"
