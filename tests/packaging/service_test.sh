#!/bin/sh
# The system service in the package that build_deb.sh made: its unit passes
# systemd-analyze verify (the programs it starts taken from the package,
# its manual page too) and systemd-analyze security finds no exposure
# above 2.0 ("OK"); its options file and user are what the unit names:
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
[ -f "$unit" ] || fail "no unit in the package"

# The unit as installed, its programs found in the unpacked package.
mkdir "$scratch/units"
sed -e "s|/usr/games/gridwit-web|$root/usr/games/gridwit-web|g" \
    -e "s|/usr/bin/gridwit-quiz|$root/usr/bin/gridwit-quiz|g" "$unit" > "$scratch/units/gridwit-web.service"
said=$(MANPATH="$root/usr/share/man" systemd-analyze verify "$scratch/units/gridwit-web.service" 2>&1) ||
  fail "systemd-analyze verify: $said"
[ -z "$said" ] || fail "systemd-analyze verify: $said"

said=$(systemd-analyze security --offline=true --threshold=20 "$unit" 2>&1) ||
  fail "systemd-analyze security: $(printf '%s\n' "$said" | grep -E '✗|Overall')"
printf '%s\n' "$said" | grep 'Overall exposure'

for line in User=gridwit Group=gridwit EnvironmentFile=-/etc/default/gridwit-web StateDirectory=gridwit/quizzes \
  NoNewPrivileges=yes ProtectSystem=strict ProtectHome=yes PrivateTmp=yes; do
  grep -qx "$line" "$unit" || fail "the unit has no $line"
done
grep -q '^RestrictAddressFamilies=' "$unit" && grep -q '^TasksMax=' "$unit" && grep -q '^MemoryMax=' "$unit" ||
  fail "the unit has no address families, task or memory limit"
grep -q '^ExecStart=/usr/games/gridwit-web \$GRIDWIT_WEB_OPTIONS /var/lib/gridwit/quizzes$' "$unit" ||
  fail "ExecStart: $(grep ExecStart= "$unit")"
grep -q '^GRIDWIT_WEB_OPTIONS=' "$root/etc/default/gridwit-web" || fail "/etc/default/gridwit-web sets no options"
grep -q '^u gridwit ' "$root/usr/lib/sysusers.d/gridwit.conf" || fail "no user in sysusers.d"
# Not started until an administrator enables it: nothing wants it yet.
[ ! -e "$root/etc/systemd" ] || fail "the package enables the service itself"
echo "gridwit-web.service passes systemd-analyze verify and security"
