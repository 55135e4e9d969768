#!/bin/sh
# The service as a school runs it, in a Debian system booted under
# systemd-nspawn (its own network namespace, nothing of the host's served):
# the package installed with apt, then every command of doc/serving.md run
# as written, in order, with what pupils and teachers do between them
# (booted_client.py, through nginx with TLS): a game, another site's page, a
# key guessed to the limit, a quiz published, all read back from the
# journal; /metrics on the machine and not through nginx; a backup taken
# and restored while a game runs, every file equal; two servers of the
# template behind nginx, and both started at once on an empty folder;
# the purge, after which nothing of the package's or of the recipe's is
# left.
#   booted_service_test.sh WORK_DIR SOURCE_DIR VERSION CACHE_DIR
# The root comes from booted_root.sh, made once in CACHE_DIR. Skipped with
# exit status 77, saying why, where a system cannot be booted here.
set -u
work=$1 source=$2 version=$3 cache=$4
here=$(cd "$(dirname "$0")" && pwd)
skip() {
  echo "SKIP: $*"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  [ -z "${leader:-}" ] || in_box journalctl -o short-monotonic --no-pager -n 60 >&2 2> /dev/null
  exit 1
}
deb="$work/gridwit_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no package $deb"
command -v systemd-nspawn > /dev/null || skip "systemd-nspawn is not installed (systemd-container)"
command -v nsenter > /dev/null && command -v openssl > /dev/null || skip "nsenter or openssl is missing"
/usr/bin/python3 -c 'import websockets' 2> /dev/null || skip "python3-websockets is not installed"
base=$("$here/booted_root.sh" "$cache" 2> "$work/booted_root.err") || skip "$(cat "$work/booted_root.err")"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/gridwit-booted-XXXXXX") || fail "no scratch folder"
root="$scratch/root"
nspawn= leader= holder=
finish() {
  [ -z "$holder" ] || kill "$holder" 2> /dev/null
  if [ -n "$nspawn" ]; then
    [ -z "$leader" ] || timeout 30 nsenter -t "$leader" -a systemctl poweroff > /dev/null 2>&1
    tries=0
    while kill -0 "$nspawn" 2> /dev/null && [ $tries -lt 300 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
    kill -KILL "$nspawn" 2> /dev/null
    wait "$nspawn" 2> /dev/null
  fi
  rm -rf "$scratch"
}
trap finish EXIT
trap 'exit 1' HUP INT TERM
cp -a "$base" "$root" || fail "cannot copy the root $base"

# What the school brings: its certificate where the example site reads it,
# and its name.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$root/etc/ssl/private/quiz.school.example.key" \
  -out "$root/etc/ssl/certs/quiz.school.example.pem" -days 2 -subj /CN=quiz.school.example \
  -addext "subjectAltName=DNS:quiz.school.example,IP:127.0.0.1" > "$scratch/openssl.log" 2>&1 ||
  fail "openssl: $(cat "$scratch/openssl.log")"
echo "127.0.0.1 quiz.school.example" >> "$root/etc/hosts"
cp "$deb" "$root/var/tmp/gridwit.deb" || fail "cannot copy the package into the root"
# The recipe's commands: each ```sh block of serving.md, as a script.
mkdir "$root/var/tmp/doc"
awk -v dir="$root/var/tmp/doc" '/^```sh$/ { n++; file = sprintf("%s/%02d.sh", dir, n); next }
  /^```$/ { file = ""; next } file != "" { print > file }' "$source/doc/serving.md"
blocks=$(ls "$root/var/tmp/doc" | wc -l)
[ "$blocks" -ge 12 ] || fail "serving.md has $blocks blocks of commands"

systemd-nspawn -q --register=no --keep-unit --private-network -b -D "$root" --console=pipe \
  > "$scratch/boot.log" 2>&1 < /dev/null &
nspawn=$!
tries=0
while [ -z "$leader" ] && [ $tries -lt 300 ]; do
  kill -0 "$nspawn" 2> /dev/null || skip "systemd-nspawn cannot boot a system here: $(tail -3 "$scratch/boot.log")"
  leader=$(pgrep -P "$nspawn" | head -1)
  [ -n "$leader" ] || sleep 0.1
  tries=$((tries + 1))
done
[ -n "$leader" ] || skip "systemd-nspawn started no system: $(tail -3 "$scratch/boot.log")"
in_box() {
  timeout 300 nsenter -t "$leader" -a env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@" < /dev/null
}
client() {
  timeout 300 nsenter -t "$leader" -n /usr/bin/python3 "$here/booted_client.py" "$@"
}
state=$(in_box systemctl is-system-running --wait 2>&1)
case "$state" in
  running | degraded) ;;
  *) skip "the booted system did not come up: $state" ;;
esac

# A condition that the system reaches soon after a start: asked again for
# up to 30 s.
eventually() {
  tries=0
  until "$@" > "$scratch/last.out" 2>&1; do
    tries=$((tries + 1))
    [ $tries -lt 150 ] || return 1
    sleep 0.2
  done
}
# Block N of serving.md, as written; one that only reads the journal or
# the figures may be read again while they come.
doc() {
  script=$(printf '/var/tmp/doc/%02d.sh' "$1")
  if grep -qvE '^(journalctl|curl) ' "$root$script"; then
    in_box /bin/sh -e "$script" > "$scratch/doc-$1.log" 2>&1 ||
      fail "serving.md, commands $1 ($(head -1 "$root$script")): $(tail -5 "$scratch/doc-$1.log")"
  else
    eventually in_box /bin/sh -e "$script" ||
      fail "serving.md, commands $1 ($(head -1 "$root$script")): $(tail -5 "$scratch/last.out")"
  fi
}
journal_has() {
  in_box journalctl -o cat --no-pager -u "$1" | grep -qE "$2"
}
expect_line() {
  eventually journal_has "$1" "$2" || fail "no line /$2/ in the journal of $1: $(in_box journalctl -o cat --no-pager -u "$1" | tail -20)"
}
metric() {
  in_box curl -s "http://127.0.0.1:$1/metrics" | sed -n "s/^$2 //p"
}

in_box apt-get install -y -q /var/tmp/gridwit.deb > "$scratch/install.log" 2>&1 ||
  fail "apt-get install: $(tail -12 "$scratch/install.log")"
[ "$(in_box systemctl is-enabled gridwit-web 2>&1)" = disabled ] || fail "the install enabled the service"
uid=$(in_box id -u gridwit) || fail "no user gridwit"

# The service, the quiz tool as gridwit, the log and the figures.
for n in 1 2 3 4; do doc $n; done
[ "$(metric 8080 gridwit_games_running)" = 0 ] || fail "/metrics: $(in_box curl -s http://127.0.0.1:8080/metrics)"
# Behind nginx with TLS, then the workshop with its key file.
for n in 5 6 7; do doc $n; done
[ "$(stat -c %a:%u "$root/etc/gridwit-web.key")" = "600:$uid" ] || fail "the key file: $(ls -ln "$root/etc/gridwit-web.key")"
key=$(cat "$root/etc/gridwit-web.key")
expect_line gridwit-web 'server-started listen=127\.0\.0\.1:8080 games=64 workshop=yes'

client play 127.0.0.2 || fail "a game through nginx"
client foreign 127.0.0.3 || fail "another site's game"
client guess 127.0.0.4 || fail "wrong keys"
client publish 127.0.0.5 "$key" || fail "a quiz published through nginx"
for line in 'game-started address=127\.0\.0\.2 games=1' 'game-ended address=127\.0\.0\.2 seconds=[0-9]+ how=quit games=0' \
  'refused reason=origin address=127\.0\.0\.3' 'workshop-wrong-key address=127\.0\.0\.4 wrong=10 limit=10' \
  'workshop-key-limit address=127\.0\.0\.4' 'refused reason=wrong-keys address=127\.0\.0\.4' \
  'workshop-login address=127\.0\.0\.5' 'quiz-published file=BOOTED address=127\.0\.0\.5 replaced=no' \
  'quiz-removed file=BOOTED address=127\.0\.0\.5'; do
  expect_line gridwit-web "$line"
done
! in_box journalctl --no-pager | grep -qF "$key" || fail "the key is in the journal"
[ "$(metric 8080 gridwit_workshop_publishes_total)" = 1 ] && [ "$(metric 8080 gridwit_games_started_total)" = 1 ] ||
  fail "/metrics after the games: $(in_box curl -s http://127.0.0.1:8080/metrics | grep -v '^#')"
[ "$(in_box curl -sk -o /dev/null -w '%{http_code}' https://127.0.0.1/metrics)" = 404 ] || fail "/metrics through nginx"
[ "$(in_box curl -s -o /dev/null -w '%{redirect_url}' http://quiz.school.example/)" = https://quiz.school.example/ ] ||
  fail "no redirect from http"

# A backup and its restore while a game is being played.
client hold 127.0.0.6 "$scratch/let-go" &
holder=$!
games_running() { [ "$(metric 8080 gridwit_games_running)" = "$1" ]; }
eventually games_running 1 || fail "the held game did not start"
doc 8
# The folder as the backup found it (the held game changes nothing until it
# ends): every file's bytes, and the quizzes with their places and high scores.
live="$root/var/lib/gridwit/quizzes"
digests() {
  (cd "$1" && find . -type f ! -name GW.LCK ! -name GWTURN.LCK -exec sha256sum {} + | sort -k 2)
}
digests "$live" > "$scratch/files-live"
in_box gridwit-quiz list /var/lib/gridwit/quizzes > "$scratch/list-live" || fail "gridwit-quiz list"
doc 9
restored="$root/var/tmp/gridwit-quizzes-restored"
digests "$restored" > "$scratch/files-restored"
cmp -s "$scratch/files-live" "$scratch/files-restored" ||
  fail "the restored folder differs: $(diff "$scratch/files-live" "$scratch/files-restored")"
in_box gridwit-quiz list /var/tmp/gridwit-quizzes-restored > "$scratch/list-restored"
cmp -s "$scratch/list-live" "$scratch/list-restored" ||
  fail "the quizzes, places or high scores differ: $(diff "$scratch/list-live" "$scratch/list-restored")"
digests "$live" | cmp -s - "$scratch/files-live" || fail "the service's folder is not the backup's after restore --replace"
[ -z "$(find "$live" ! -uid "$uid" ! -name GW.LCK ! -name GWTURN.LCK)" ] ||
  fail "restored files that are not gridwit's: $(find "$live" ! -uid "$uid" | head -3)"
: > "$scratch/let-go"
wait "$holder" || fail "the game held through the backup and the restore"
holder=
# The timer's backup, taken at once.
doc 10
in_box systemctl start gridwit-backup || fail "gridwit-backup.service: $(in_box journalctl -o cat -u gridwit-backup | tail -5)"
ls "$root"/var/backups/gridwit-quizzes-*.tar.gz > /dev/null 2>&1 || fail "the timer's service wrote no backup"

# Two servers of the template behind nginx; the single service's stop ends
# the game whose page went away, still waiting for it.
doc 11
expect_line gridwit-web 'game-ended address=127\.0\.0\.6 seconds=[0-9]+ how=(closed|stopped) games=0'
expect_line gridwit-web 'server-stopped'
# nginx's reload ends its old workers a moment after systemctl returns.
page_served() { [ "$(in_box curl -sk -o /dev/null -w '%{http_code}' https://127.0.0.1/)" = 200 ]; }
eventually page_served || fail "nginx does not reach the two servers"
client play 127.0.0.7 || fail "a game through nginx to two servers"
expect_line 'gridwit-web@*' 'game-ended address=127\.0\.0\.7 .*how=quit' 
# Both started at once on an empty folder: one fills it, the other finds it
# filled, and neither fails its start.
in_box systemctl stop gridwit-web@8081 gridwit-web@8082 || fail "systemctl stop"
in_box sh -c 'find /var/lib/gridwit/quizzes -mindepth 1 -delete' || fail "cannot empty the folder"
fills=$(in_box journalctl -o cat --no-pager -u gridwit-web@8081 -u gridwit-web@8082 | grep -c '^made /var/lib/gridwit/quizzes: ')
in_box systemctl start gridwit-web@8081 gridwit-web@8082 || fail "the two servers did not start together on an empty folder"
for port in 8081 8082; do
  [ "$(in_box systemctl show -p NRestarts --value "gridwit-web@$port")" = 0 ] || fail "gridwit-web@$port restarted"
  [ "$(metric $port gridwit_games_running)" = 0 ] || fail "gridwit-web@$port does not serve"
done
[ "$(in_box journalctl -o cat --no-pager -u gridwit-web@8081 -u gridwit-web@8082 | grep -c '^made /var/lib/gridwit/quizzes: ')" = $((fills + 1)) ] ||
  fail "the empty folder was not filled once"
expect_line 'gridwit-web@*' 'holds files already; no samples were added'

# The purge, and what is left.
doc 12
for path in /usr/games/gridwit /usr/games/gridwit-web /usr/bin/gridwit-quiz /lib/systemd/system/gridwit-web.service \
  /lib/systemd/system/gridwit-web@.service /etc/default/gridwit-web /etc/gridwit-web.key /var/lib/gridwit \
  /etc/systemd/system/gridwit-backup.service /etc/systemd/system/gridwit-backup.timer /usr/share/doc/gridwit \
  /etc/nginx/sites-enabled/gridwit; do
  [ ! -e "$root$path" ] || fail "purged, $path is still there"
done
[ -z "$(find "$root/etc" -name 'gridwit*' ! -path '*/ssl/*')" ] || fail "purged, left in /etc: $(find "$root/etc" -name 'gridwit*')"
! in_box getent passwd gridwit > /dev/null || fail "purged, the user gridwit is still there"
[ -z "$(find "$root" -xdev -uid "$uid" 2> /dev/null | head -3)" ] || fail "purged, files of gridwit's uid: $(find "$root" -xdev -uid "$uid" | head -3)"
[ -z "$(in_box systemctl list-units --all --no-legend 'gridwit*')" ] || fail "purged, units: $(in_box systemctl list-units --all 'gridwit*')"
echo "booted: installed, $blocks blocks of serving.md run as written, games, refusals, keys and a publish in the journal, /metrics, a backup restored while a game ran, two servers of the template, purged clean"
