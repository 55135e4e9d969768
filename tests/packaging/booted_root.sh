#!/bin/sh
# A Debian root that boots under systemd-nspawn, made by debootstrap once
# per cache folder, for the test of the service as a school runs it: the
# essential packages, systemd to boot, and what the test and the recipe of
# doc/serving.md use there (nginx-light, openssl, curl, sudo), with what the
# package needs beyond them (adduser, libncursesw6, libarchive13, libzip4,
# libxml2). Prints the root's path; exits 77, saying why on standard error,
# when it cannot be made (not root, no debootstrap, no Debian release, no
# mirror).
# GRIDWIT_DEBIAN_MIRROR names another mirror than debootstrap's own.
#   booted_root.sh CACHE_DIR
# The tests that use it copy it and never change it.
set -u
cache=$1
cannot() {
  echo "$*" >&2
  exit 77
}
[ "$(id -u)" = 0 ] || cannot "a booted Debian root needs root (debootstrap, systemd-nspawn)"
command -v debootstrap > /dev/null || cannot "debootstrap is not installed"
suite=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)
[ -n "$suite" ] || cannot "not a Debian release with a code name"
base="$cache/booted-$suite"
packages=systemd,systemd-sysv,dbus,adduser,libncursesw6,libarchive13,libzip4,libxml2,nginx-light,openssl,curl,sudo,procps,python3
if [ ! -e "$base/.complete" ] || [ "$(cat "$base/.complete")" != "$packages" ]; then
  rm -rf "$base"
  mkdir -p "$cache" || cannot "cannot make $cache"
  # shellcheck disable=SC2086
  if ! debootstrap --variant=minbase --include="$packages" "$suite" "$base" ${GRIDWIT_DEBIAN_MIRROR:-} \
    > "$cache/booted.log" 2>&1; then
    rm -rf "$base"
    cannot "debootstrap $suite could not make a root: $(tail -n 3 "$cache/booted.log")"
  fi
  # The system's nginx stays off until the recipe enables a site; apt's
  # lists go (the test installs from files only).
  rm -f "$base/etc/nginx/sites-enabled/default"
  rm -rf "$base/var/lib/apt/lists/"*
  printf '%s' "$packages" > "$base/.complete"
fi
echo "$base"
