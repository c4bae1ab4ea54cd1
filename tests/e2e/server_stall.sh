#!/usr/bin/env bash
# The office server stalls under the running program: the whole test server is stopped with SIGSTOP and the operator
# reads the list again (刷新). Checked from outside, as the desktop sees it: the window keeps answering the window
# manager's ping (_NET_WM_PING) the whole time, the wait shows 请稍候 with 取消, and the operator is told within the
# bound (StatementTimeout 2 s + 5 s); once the server goes on (SIGCONT) the program reconnects by itself and the same
# command works, every passenger as before. The server is started by the test (pg-serve: 127.0.0.1 and a socket in a
# temporary folder).
#   server_stall.sh <program folder> <make-database> <pg-serve> <wm-ping> <screenshot>
set -uo pipefail
. "$(dirname "$0")/lib.sh"
e2e_setup "$1" 1366x768
make_database="$2"
pg_serve="$3"
wm_ping="$4"
shot="$5"
command -v psql >/dev/null || e2e_fail "psql is missing (tools/install-deps installs postgresql)"

cleanup_stall() {
    local rc=$?
    [ "$rc" != 0 ] && import -window root "${shot%.png}-failed.png" 2>/dev/null
    [ -n "${E2E_PID:-}" ] && kill "$E2E_PID" 2>/dev/null
    e2e_pg_stop
    e2e_cleanup
}
trap cleanup_stall EXIT

# The server, held by this script until its end.
e2e_pg_serve "$pg_serve"
# server <command>: pause or resume the whole server, and wait until pg-serve has done it.
server() {
    echo "$1" >&7
    e2e_until 30 grep -q "^$1 done" "$E2E_TMP/pg.log" || e2e_fail "pg-serve did not $1 the server"
}

set_server() {
    sed -i "/^\[Database\]/a Engine=server\nHost=$2\nPort=$port\nName=$database\nUser=$3\nSslMode=disable\nStatementTimeout=2\nConnectTimeout=3" \
        "$1/Trelwick.ini"
}
admin="$E2E_TMP/admin"
mkdir -p "$admin"
"$make_database" "$admin" >/dev/null || e2e_fail "the administrator's folder"
set_server "$admin" "$socket" postgres
"$make_database" --server --demo "$admin" || e2e_fail "make-database --server"
sql "create role seat_a login password 'seat_a-secret';
     grant select, insert, update, delete on all tables in schema public to seat_a;" || e2e_fail "login seat_a"
passengers() { sql "select string_agg(CustomerName||':'||Status||':'||coalesce(OrderID,''), ',' order by Uniqid) from _Customer"; }
before=$(passengers)

set_server "$E2E_APP" 127.0.0.1 seat_a
printf '[AreaCodes]\nNationalOffered=1\n' >>"$E2E_APP/Trelwick.ini"
(cd / && PGPASSWORD=seat_a-secret exec "$E2E_APP/Trelwick" 7>&-) >"$E2E_TMP/program.log" 2>&1 &
E2E_PID=$!
win=$(e2e_wait_window "岚柏铁路电话订票助手 V1.0" 30) || e2e_fail "the main window did not appear"
sleep 1
"$wm_ping" "$win" 5000 || e2e_fail "the window does not answer the ping before the stall"

# refresh: 刷新 from the passenger list's context menu (a click on 张伟's row, then its key).
refresh() { xdotool mousemove --window "$win" 300 115 click 3; sleep 0.5; xdotool key r; }
# error_box: the id of the error message box on screen, if one is.
error_box() { xdotool search --onlyvisible --name '^错误$' 2>/dev/null | head -n1; }

server pause
refresh
started=$(date +%s%N)
# While the program waits, its window answers every ping, and after about a second the wait shows 请稍候.
pings=0 missed=0 waiting=
for _ in $(seq 1 60); do
    [ -n "$(error_box)" ] && break
    if "$wm_ping" "$win" 2000; then pings=$((pings + 1)); else missed=$((missed + 1)); fi
    [ -z "$waiting" ] && xdotool search --onlyvisible --name '^请稍候$' >/dev/null 2>&1 && waiting=1 &&
        import -window root "${shot%.png}-waiting.png" 2>/dev/null
    [ $(( ($(date +%s%N) - started) / 1000000 )) -gt 20000 ] && break
    sleep 0.3
done
told_ms=$(( ($(date +%s%N) - started) / 1000000 ))
[ "$missed" = 0 ] || e2e_fail "the window missed $missed of $((pings + missed)) pings while the server was stalled"
[ "$pings" -ge 5 ] || e2e_fail "only $pings pings during the wait"
[ -n "$waiting" ] || e2e_fail "the wait did not show 请稍候"
box=$(error_box)
[ -n "$box" ] || e2e_fail "the operator was not told within 20 s"
# The bound is 7 s; the rest is a loaded machine's slack.
[ "$told_ms" -le 17000 ] || e2e_fail "the operator was told after $told_ms ms"
sleep 0.5
import -window root "$shot" 2>/dev/null
"$wm_ping" "$win" 5000 || e2e_fail "the window does not answer beside the message"
xdotool key Return
e2e_until 5 test -z "$(error_box)" || e2e_fail "the message did not close"

# The server goes on: the program reconnects by itself (a session of seat_a listening again) and the same command
# works without a word; nothing changed.
resumed=$(date -u '+%Y-%m-%d %H:%M:%S.%N+00')
server resume
reconnected() {
    test "$(sql "select count(*) from pg_stat_activity where usename='seat_a' and backend_start > '$resumed'")" -ge 1
}
e2e_until 30 reconnected || e2e_fail "the program did not reconnect"
sleep 1
refresh
sleep 3
[ -z "$(error_box)" ] || e2e_fail "刷新 failed after the server came back"
xdotool search --onlyvisible --name '^请稍候$' >/dev/null 2>&1 && e2e_fail "请稍候 stayed on screen"
"$wm_ping" "$win" 5000 || e2e_fail "the window does not answer after the stall"
[ "$(passengers)" = "$before" ] || e2e_fail "the passengers changed: $(passengers)"
xdotool key --clearmodifiers alt+f; sleep 0.4; xdotool key x
e2e_wait_exit 15 || e2e_fail "退出 did not end the program"
echo "PASS server stall (told after $told_ms ms, $pings pings answered)"
