#!/usr/bin/env bash
# The Debian package as an operator's machine meets it: built by tools/package, installed with apt-get, started by an
# ordinary user with its desktop entry's command under Xvfb, its metadata validated, then removed and purged while
# the user's data stays. Installing needs root; without it the test says so and is skipped.
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
shot=${1:-}

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the package test installs a Debian package system-wide and needs root"
    exit 77
fi

# One package test at a time on this machine; apt itself is shared with every other user of the machine.
exec 8>/tmp/trelwick-package-test.lock
flock 8
apt_locked() { flock /tmp/apt.lock "$@"; }

tmp=$(mktemp -d)
user="tw-pkg-$$"
home="/home/$user"
xvfb=
prog=
# Ends the program started as the user: runuser's child first, then runuser itself.
stop_prog() {
    [ -n "$prog" ] || return 0
    local child
    for child in $(pgrep -P "$prog"); do kill "$child" 2>/dev/null; done
    kill "$prog" 2>/dev/null
    wait "$prog" 2>/dev/null
    prog=
}
cleanup() {
    stop_prog
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    userdel -r "$user" >/dev/null 2>&1
    dpkg-query -W trelwick >/dev/null 2>&1 && apt_locked dpkg --purge trelwick >/dev/null 2>&1
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -f "$tmp/program.log" ] && sed 's/^/  program: /' "$tmp/program.log" >&2
    exit 1
}
mode_of() { stat -c %a "$1" 2>/dev/null; }
expect_mode() { # <path> <mode> <what>
    [ -e "$1" ] || fail "$3 missing: $1"
    [ "$(mode_of "$1")" = "$2" ] || fail "$3 has mode $(mode_of "$1"), expected $2: $1"
    [ "$(stat -c %U "$1")" = "$user" ] || fail "$3 is not owned by $user: $1"
}

deb=$("$repo/tools/package" | tail -n1) || fail "tools/package failed"
[ -f "$repo/$deb" ] || fail "no package at $deb"
echo "built $deb"

export DEBIAN_FRONTEND=noninteractive
apt_locked apt-get install -y -qq --no-install-recommends "$repo/$deb" >"$tmp/apt.log" 2>&1 ||
    { cat "$tmp/apt.log" >&2; fail "apt-get install"; }
[ -x /usr/lib/trelwick/Trelwick ] && [ -f /usr/lib/trelwick/libphonic_ubox.so ] || fail "programs not in /usr/lib/trelwick"
command -v trelwick >/dev/null || fail "no trelwick launcher on PATH"
desktop=/usr/share/applications/example.trelwick.Trelwick.desktop
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
appstreamcli validate --no-net /usr/share/metainfo/example.trelwick.Trelwick.metainfo.xml || fail "AppStream metadata does not validate"
[ -f /usr/share/icons/hicolor/scalable/apps/trelwick.svg ] && [ -f /usr/share/icons/hicolor/48x48/apps/trelwick.png ] ||
    fail "icon missing from the hicolor theme"
[ -f /usr/share/trelwick/guide/index.html ] || fail "operator's guide missing"
# Minimal systems may leave manual pages out when installing, so the package itself is asked.
dpkg-deb -c "$repo/$deb" | grep '/usr/share/man/man1/trelwick.1.gz$' >/dev/null || fail "manual page missing from the package"

useradd -m -s /bin/sh "$user" || fail "useradd"
exec 5>"$tmp/display"
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$tmp/display")"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
as_user() { # runs a command line as the user, in a login-like environment, from the user's home
    runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/local/bin:/usr/bin:/bin \
        DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 sh -c "cd && exec $1"
}

before=$(md5sum /usr/lib/trelwick/Trelwick)
as_user "$exec_line" >"$tmp/program.log" 2>&1 &
prog=$!
win=
for _ in $(seq 1 100); do
    win=$(xdotool search --onlyvisible --name "岚柏铁路电话订票助手 V1.0" 2>/dev/null | head -n1)
    [ -n "$win" ] && break
    kill -0 "$prog" 2>/dev/null || fail "the program ended before its main window appeared"
    sleep 0.2
done
[ -n "$win" ] || fail "main window did not appear"
[ -n "$shot" ] && import -window root "$shot" 2>/dev/null

data="$home/.local/share/trelwick"
config="$home/.config/trelwick"
expect_mode "$data" 700 "data folder"
expect_mode "$data/VoiceData" 700 "database folder"
expect_mode "$data/VoiceData/VoiceData.db" 600 "database"
expect_mode "$data/RecordSave" 700 "recordings folder"
expect_mode "$config" 700 "settings folder"
expect_mode "$config/Trelwick.ini" 600 "settings"
key=$(sed -n 's/^Password=//p' "$config/Trelwick.ini")
[ ${#key} -ge 32 ] || fail "no fresh database key in the settings"
tables=$(sqlcipher "$data/VoiceData/VoiceData.db" "PRAGMA key='$key';" ".tables" 2>&1)
echo "$tables" | grep -q _Customer || fail "the new database does not open with its key: $tables"
sqlcipher "$data/VoiceData/VoiceData.db" ".tables" >/dev/null 2>&1 && fail "the new database opens without its key"

# 文件(&F) → 退出(&X) ends the installed program as it ends the portable one.
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --clearmodifiers alt+f
sleep 0.4
xdotool key x
for _ in $(seq 1 50); do kill -0 "$prog" 2>/dev/null || break; sleep 0.2; done
kill -0 "$prog" 2>/dev/null && fail "退出 did not end the installed program"
wait "$prog" 2>/dev/null
prog=

# The installed Update replaces nothing: it says the package manager updates the program and ends.
as_user /usr/lib/trelwick/Update >"$tmp/update.log" 2>&1 &
prog=$!
note=
for _ in $(seq 1 50); do
    note=$(xdotool search --onlyvisible --name "^在线升级$" 2>/dev/null | head -n1)
    [ -n "$note" ] && break
    sleep 0.2
done
[ -n "$note" ] || fail "Update did not say how an installed program is updated"
stop_prog
[ "$(md5sum /usr/lib/trelwick/Trelwick)" = "$before" ] || fail "Update changed the installed program"

# Nothing was written beside the installed programs.
extra=$(comm -13 <(dpkg -L trelwick | sort) <(find /usr/lib/trelwick /usr/share/trelwick | sort))
[ -z "$extra" ] || fail "files outside the package's list: $extra"

apt_locked apt-get remove -y -qq trelwick >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log" >&2; fail "apt-get remove"; }
[ ! -e /usr/lib/trelwick ] && [ ! -e /usr/bin/trelwick ] || fail "files left after removal"
# A package without configuration files is gone after removal; purging must still leave the users' data.
apt_locked dpkg --purge trelwick >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log" >&2; fail "dpkg --purge"; }
[ -f "$data/VoiceData/VoiceData.db" ] && [ -f "$config/Trelwick.ini" ] || fail "removing the package lost the user's data"
echo "PASS package"
