#!/usr/bin/env bash
# Two programs on one database file: the second one says which program holds it and ends before a main window exists,
# the first goes on; once the first is killed outright, the next program starts at once on the same file.
set -uo pipefail
. "$(dirname "$0")/lib.sh"
e2e_setup "$1"
shot="$2"
lock="$E2E_APP/VoiceData/VoiceData.db.lock"
other=
fail() {
    [ -n "$other" ] && kill "$other" 2>/dev/null
    [ -f "$E2E_TMP/other.log" ] && sed 's/^/  other program: /' "$E2E_TMP/other.log" >&2
    e2e_fail "$@"
}

e2e_start
win=$(e2e_wait_window "岚柏铁路电话订票助手 V1.0" 30) || fail "the first program's main window did not appear"
first=$E2E_PID
[ "$(cat "$lock")" = "$first" ] || fail "the lock file does not name the first program ($(cat "$lock"))"

(cd / && exec "$E2E_APP/Trelwick") >"$E2E_TMP/other.log" 2>&1 &
other=$!
refusal=$(e2e_wait_window "^错误$" 30) || fail "the second program said nothing"
import -window root "$shot" || fail "screenshot"
[ "$(xdotool search --onlyvisible --name "岚柏铁路电话订票助手 V1.0" | wc -l)" -eq 1 ] ||
    fail "the second program opened a main window of its own"
xdotool windowfocus --sync "$refusal" 2>/dev/null
xdotool key Return
e2e_until 15 bash -c "! kill -0 $other 2>/dev/null" || fail "the second program did not end after its message"
wait "$other"
rc=$?
other=
[ "$rc" -ne 0 ] || fail "the second program ended with status 0"
kill -0 "$first" 2>/dev/null || fail "the first program ended too"
[ "$(cat "$lock")" = "$first" ] || fail "the second program took the lock file over"

# Killed outright, the first program leaves its number in the lock file but no lock: the next one starts at once.
kill -9 "$first"
wait "$first" 2>/dev/null
E2E_PID=
e2e_start
e2e_wait_window "岚柏铁路电话订票助手 V1.0" 30 >/dev/null || fail "a program after a killed one did not start"
e2e_until 10 bash -c "[ \"\$(cat '$lock')\" = $E2E_PID ]" || fail "the lock file does not name the new program"
echo "PASS two programs"
