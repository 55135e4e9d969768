#!/bin/sh
# The system service in the package that build_deb.sh made: its unit and
# the template of several servers pass systemd-analyze verify (the
# programs they start taken from the package, the manual page too) and
# systemd-analyze security finds no exposure above 2.0 ("OK"); their options
# files and user are what the units name:
#   service_test.sh WORK_DIR VERSION
set -u
work=$1 version=$2
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
deb="$work/gridwit_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no package $deb"
command -v systemd-analyze > /dev/null || { echo "SKIP: systemd-analyze is not installed"; exit 0; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/gridwit-service-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
trap 'exit 1' HUP INT TERM
root="$scratch/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
unit="$root/lib/systemd/system/gridwit-web.service"
template="$root/lib/systemd/system/gridwit-web@.service"
[ -f "$unit" ] || fail "no unit in the package"
[ -f "$template" ] || fail "no template unit gridwit-web@.service in the package"

# The units as installed, their programs found in the unpacked package; the
# template as two instances.
mkdir "$scratch/units"
for name in gridwit-web.service gridwit-web@.service; do
  sed -e "s|/usr/games/gridwit-web|$root/usr/games/gridwit-web|g" \
      -e "s|/usr/bin/gridwit-quiz|$root/usr/bin/gridwit-quiz|g" "$root/lib/systemd/system/$name" > "$scratch/units/$name"
done
for name in gridwit-web.service gridwit-web@8081.service gridwit-web@8082.service; do
  said=$(cd "$scratch/units" && MANPATH="$root/usr/share/man" systemd-analyze verify "$scratch/units/$name" 2>&1) ||
    fail "systemd-analyze verify $name: $said"
  [ -z "$said" ] || fail "systemd-analyze verify $name: $said"
done

for name in "$unit" "$template"; do
  said=$(systemd-analyze security --offline=true --threshold=20 "$name" 2>&1) ||
    fail "systemd-analyze security $name: $(printf '%s\n' "$said" | grep -E '✗|Overall')"
  printf '%s: %s\n' "$(basename "$name")" "$(printf '%s\n' "$said" | grep 'Overall exposure')"
done

for u in "$unit" "$template"; do
  for line in User=gridwit Group=gridwit EnvironmentFile=-/etc/default/gridwit-web StateDirectory=gridwit/quizzes \
    NoNewPrivileges=yes ProtectSystem=strict ProtectHome=yes PrivateTmp=yes TasksMax=80 \
    'ExecStartPre=/usr/bin/gridwit-quiz samples /var/lib/gridwit/quizzes --if-empty'; do
    grep -qx "$line" "$u" || fail "$(basename "$u") has no $line"
  done
  grep -q '^RestrictAddressFamilies=' "$u" && grep -q '^MemoryMax=' "$u" ||
    fail "$(basename "$u") has no address families or memory limit"
done
# 64 games, as the docs say, unless the options say otherwise.
grep -qx 'ExecStart=/usr/games/gridwit-web --games 64 $GRIDWIT_WEB_OPTIONS /var/lib/gridwit/quizzes' "$unit" ||
  fail "ExecStart: $(grep ExecStart= "$unit")"
# An instance's port comes after the shared options and before its own.
grep -qx 'EnvironmentFile=-/etc/default/gridwit-web-%i' "$template" || fail "the template reads no file of its own"
grep -qx 'ExecStart=/usr/games/gridwit-web --games 64 $GRIDWIT_WEB_OPTIONS --listen 127.0.0.1:%i $GRIDWIT_WEB_INSTANCE_OPTIONS /var/lib/gridwit/quizzes' "$template" ||
  fail "the template's ExecStart: $(grep ExecStart= "$template")"
grep -q '^GRIDWIT_WEB_OPTIONS=' "$root/etc/default/gridwit-web" || fail "/etc/default/gridwit-web sets no options"
grep -q '^u gridwit ' "$root/usr/lib/sysusers.d/gridwit.conf" || fail "no user in sysusers.d"
# Not started until an administrator enables it: nothing wants it yet.
[ ! -e "$root/etc/systemd" ] || fail "the package enables the service itself"
echo "gridwit-web.service passes systemd-analyze verify and security"
