#!/bin/sh
# The Debian package that build_deb.sh made: its name, control fields, files
# and dependencies; then installed into a scratch root with dpkg-deb -x, whose
# programs must run from there:
#   deb_test.sh WORK_DIR BUILD_DIR SOURCE_DIR VERSION
set -u
work=$1 build=$2 source=$3 version=$4
here=$(dirname "$0")
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
deb="$work/gridwit_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no package $deb: $(ls "$work")"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/gridwit-deb-root-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
trap 'exit 1' HUP INT TERM

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = gridwit ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
field Description | grep -q '^ \.$' || fail "the description has no extended paragraphs"
field Maintainer | grep -q '<.*@.*>' || fail "Maintainer: $(field Maintainer)"

# Every file, and nothing more.
expected="$scratch/expected"
{
  echo ./usr/games/gridwit
  echo ./usr/bin/gridwit-quiz
  echo ./usr/bin/gwdb
  echo ./usr/share/man/man6/gridwit.6.gz
  echo ./usr/share/man/man1/gridwit-quiz.1.gz
  echo ./usr/share/man/man1/gwdb.1.gz
  if [ -e "$build/gridwit-web" ]; then
    echo ./usr/games/gridwit-web
    echo ./usr/share/man/man6/gridwit-web.6.gz
    echo ./lib/systemd/system/gridwit-web.service
    echo ./lib/systemd/system/gridwit-web@.service
    echo ./etc/default/gridwit-web
    echo ./usr/lib/sysusers.d/gridwit.conf
    echo ./usr/share/doc/gridwit/serving.md.gz
    echo ./usr/share/doc/gridwit/examples/nginx-gridwit
    echo ./usr/share/doc/gridwit/examples/nginx-gridwit-two
    echo ./usr/share/doc/gridwit/examples/nginx-gridwit-hosts
  fi
  for doc in GW.DOC.gz README.md.gz copyright changelog.gz; do echo "./usr/share/doc/gridwit/$doc"; done
  for note in "$source"/doc/*.md; do echo "./usr/share/doc/gridwit/doc/$(basename "$note").gz"; done
  for quiz in "$source"/data/*.quiz; do echo "./usr/share/gridwit/quizzes/$(basename "$quiz")"; done
  echo ./usr/share/lintian/overrides/gridwit
  echo ./usr/share/applications/gridwit.desktop
  echo ./usr/share/metainfo/org.gridwit.gridwit.metainfo.xml
  echo ./usr/share/icons/hicolor/scalable/apps/gridwit.svg
  echo ./usr/share/icons/hicolor/48x48/apps/gridwit.png
  echo ./usr/share/icons/hicolor/128x128/apps/gridwit.png
} | sort > "$expected"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort > "$scratch/files"
diff -u "$expected" "$scratch/files" >&2 || fail "the package's files differ from those expected"
dpkg-deb -c "$deb" | awk '$2 != "root/root" { bad = 1 } END { exit bad }' || fail "files not owned by root"

# Depends names the package of every shared library a program links.
dpkg-deb -x "$deb" "$scratch/root" || fail "dpkg-deb -x"
depends=$(field Depends)
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null)
libraries=$(for program in "$scratch"/root/usr/games/* "$scratch"/root/usr/bin/*; do
  readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
done | sort -u)
printf '%s\n' "$libraries" | grep -q '^libncursesw\.so' || fail "the game does not link ncursesw: $libraries"
for library in $libraries; do
  package=$(dpkg -S "*/$multiarch/$library" 2>/dev/null | sed -n "s/^\([^:,]*\)\(:$arch\)\{0,1\}: .*/\1/p" | head -1)
  [ -n "$package" ] || fail "no Debian package holds $library"
  printf '%s\n' "$depends" | tr ',' '\n' | grep -q "^ *$package\( \|$\)" ||
    fail "Depends ($depends) does not name $package, which holds $library"
done

# Every program carries the hardening it was built with: stack canaries,
# and a global offset table bound and made read-only at start-up.
for program in "$scratch"/root/usr/games/* "$scratch"/root/usr/bin/*; do
  readelf -h "$program" > /dev/null 2>&1 || continue
  name=$(basename "$program")
  readelf --dyn-syms -W "$program" | grep -q ' __stack_chk_fail' || fail "$name has no stack canaries"
  readelf -d "$program" | grep -q 'BIND_NOW' || fail "$name is not bound at start-up"
  readelf -l -W "$program" | grep -q 'GNU_RELRO' || fail "$name has no read-only relocations"
done

# dpkg installs it into a root of its own, installs it again over itself,
# and purges it without leaving a file behind (the libraries it depends on
# are not in that root, hence --force-depends). That root has no shell: the
# maintainer scripts run outside it, with DPKG_ROOT naming it, and leave
# the system they run on alone.
dpkg_root="$scratch/dpkg-root"
mkdir -p "$dpkg_root/var/lib/dpkg/info" "$dpkg_root/var/lib/dpkg/updates" && : > "$dpkg_root/var/lib/dpkg/status"
if [ -e "$build/gridwit-web" ]; then
  for script in postinst prerm postrm; do
    dpkg-deb -I "$deb" "$script" > /dev/null 2>&1 || fail "no $script in the package"
  done
  dpkg-deb -I "$deb" conffiles | grep -qx /etc/default/gridwit-web || fail "/etc/default/gridwit-web is no conffile"
fi
for step in "-i $deb" "-i $deb" "--purge gridwit"; do
  # shellcheck disable=SC2086
  dpkg --root="$dpkg_root" --force-depends --force-not-root --force-script-chrootless $step \
    > "$scratch/dpkg.log" 2>&1 ||
    fail "dpkg $step: $(cat "$scratch/dpkg.log")"
  [ "$step" = "--purge gridwit" ] || [ -x "$dpkg_root/usr/games/gridwit" ] || fail "dpkg $step: no /usr/games/gridwit"
done
left=$(find "$dpkg_root" -mindepth 1 -path "$dpkg_root/var" -prune -o -print)
[ -z "$left" ] || fail "left behind by dpkg --purge: $left"

usr="$scratch/root/usr"
"$here/check_installed.sh" "$scratch/root" "$usr/games" "$usr/bin" "$usr/share/man" "$source" "$build" "$version" ||
  exit 1
echo "$deb: Depends: $depends"
