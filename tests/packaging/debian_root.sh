#!/bin/sh
# A clean Debian root made by debootstrap, once per cache folder, for the
# package tests: the essential packages, apt, and those the package needs
# beyond them (adduser, libncursesw6, libarchive13, libzip4, libxml2). A root made for
# another list is made again. Prints the root's path; exits 77,
# saying why on standard error, when it cannot be made (not root, no
# debootstrap, no Debian release, no mirror). GRIDWIT_DEBIAN_MIRROR names
# another mirror than debootstrap's own.
#   debian_root.sh CACHE_DIR
# The tests that use it copy it and never change it; they run one at a
# time (RESOURCE_LOCK debian_root), so it is made only once.
set -u
cache=$1
cannot() {
  echo "$*" >&2
  exit 77
}
[ "$(id -u)" = 0 ] || cannot "a Debian root needs root (debootstrap, chroot)"
command -v debootstrap > /dev/null || cannot "debootstrap is not installed"
suite=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)
[ -n "$suite" ] || cannot "not a Debian release with a code name"
base="$cache/debootstrap-$suite"
packages=adduser,libncursesw6,libarchive13,libzip4,libxml2
if [ ! -e "$base/.complete" ] || [ "$(cat "$base/.complete")" != "$packages" ]; then
  rm -rf "$base"
  mkdir -p "$cache" || cannot "cannot make $cache"
  # shellcheck disable=SC2086
  if ! debootstrap --variant=minbase --include="$packages" "$suite" "$base" ${GRIDWIT_DEBIAN_MIRROR:-} \
    > "$cache/debootstrap.log" 2>&1; then
    rm -rf "$base"
    cannot "debootstrap $suite could not make a root: $(tail -n 3 "$cache/debootstrap.log")"
  fi
  printf '%s' "$packages" > "$base/.complete"
fi
echo "$base"
