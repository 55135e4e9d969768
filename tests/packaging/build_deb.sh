#!/bin/sh
# Builds the Debian package of BUILD_DIR into WORK_DIR, made anew, once for
# the package tests:   build_deb.sh BUILD_DIR WORK_DIR
set -u
build=$1 work=$2
rm -rf "$work"
mkdir -p "$work" || exit 1
if ! (cd "$build" && cpack -G DEB -B "$work") > "$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  exit 1
fi
ls "$work"/*.deb
