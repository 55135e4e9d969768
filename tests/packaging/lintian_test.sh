#!/bin/sh
# lintian, Debian's package checker, finds no error and no warning in the package that
# build_deb.sh made; its notes are printed:
#   lintian_test.sh WORK_DIR VERSION
set -u
deb="$1/gridwit_$2_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "FAIL: no package $deb" >&2; exit 1; }
command -v lintian > /dev/null || { echo "FAIL: lintian is not installed" >&2; exit 1; }
said=$(lintian --info --fail-on error,warning "$deb" 2>&1)
status=$?
printf '%s\n' "$said" | grep -v '^running with root privileges'
[ $status = 0 ] && echo "lintian: no errors in $deb"
exit $status
