#!/usr/bin/env bash
# Two seats book one group together on the office server, each a real program on its own private X server and its own
# practice line: seat A starts a batch; seat B's list shows A's passengers held by A (A's login@machine in the monitor
# cell, which B's screenshot shows) within a second and does not let B tick them; B batches the rest; both confirm;
# B's list follows A's booking by itself; in the end every passenger is booked exactly once. The server is started
# by the test (pg-serve: 127.0.0.1 and a socket in a temporary folder), its tables made by make-database --server.
#   two_seats.sh <program folder> <make-database> <pg-serve> <screenshot of B>
set -uo pipefail
. "$(dirname "$0")/lib.sh"
e2e_setup "$1" 1366x768
make_database="$2"
pg_serve="$3"
shot="$4"
for tool in psql compare; do
    command -v "$tool" >/dev/null || e2e_fail "$tool is missing (tools/install-deps installs it)"
done

cleanup_seats() {
    local rc=$?
    if [ "$rc" != 0 ]; then
        # What each seat showed when the test failed, beside the screenshot the test takes.
        DISPLAY=${display_a:-} import -window root "${shot%.png}-failed-a.png" 2>/dev/null
        DISPLAY=${display_b:-} import -window root "${shot%.png}-failed-b.png" 2>/dev/null
        [ -f "$E2E_TMP/program_b.log" ] && sed 's/^/  seat B: /' "$E2E_TMP/program_b.log" >&2
    fi
    [ -n "${PID_B:-}" ] && kill "$PID_B" 2>/dev/null
    [ -n "${E2E_PID:-}" ] && kill "$E2E_PID" 2>/dev/null
    [ -n "${XVFB_B:-}" ] && kill "$XVFB_B" 2>/dev/null
    e2e_pg_stop
    e2e_cleanup
}
trap cleanup_seats EXIT

# The server, held by this script until its end.
e2e_pg_serve "$pg_serve"

# set_server <program folder> <host> <login>: the folder's database settings name the office server.
set_server() {
    sed -i "/^\[Database\]/a Engine=server\nHost=$2\nPort=$port\nName=$database\nUser=$3\nSslMode=disable\nLeaseSeconds=60" \
        "$1/Trelwick.ini"
}

# The tables and the demonstration groups, made as an office's administrator does; then one login per operator.
admin="$E2E_TMP/admin"
mkdir -p "$admin"
"$make_database" "$admin" >/dev/null || e2e_fail "the administrator's folder"
set_server "$admin" "$socket" postgres
"$make_database" --server --demo "$admin" || e2e_fail "make-database --server"
for login in seat_a seat_b; do
    sql "create role $login login password '$login-secret';
         grant select, insert, update, delete on all tables in schema public to $login;" || e2e_fail "login $login"
done
# 北京考察组 (on show at the start): 张伟 王芳 李娜 (not booked), 刘洋 (booked already), and three more.
group=$(sql "select Uniqid from _Group where GroupName='北京考察组'")
sql "insert into _Customer(Seq,CustomerName,CardID,uGroup) values
     ('5','赵敏','110105199001010010',$group), ('6','孙强','320582198705050028',$group),
     ('7','周洁','440106197509090035',$group)" || e2e_fail "the group's passengers"
status_of() { sql "select Status||' '||coalesce(OrderID,'') from _Customer where CustomerName='$1' and uGroup=$group"; }
holder() { sql "select Seat from _Claim c join _Customer p on p.Uniqid=c.uCustomer where p.CustomerName='$1'"; }

# Seat B: its own program folder and X server.
app_b="$E2E_TMP/app_b"
cp -a "$E2E_APP" "$app_b"
set_server "$E2E_APP" 127.0.0.1 seat_a
set_server "$app_b" 127.0.0.1 seat_b
# The offer of the national area codes (made to each seat once, on its first start) is taken as already made.
printf '[AreaCodes]\nNationalOffered=1\n' | tee -a "$E2E_APP/Trelwick.ini" >>"$app_b/Trelwick.ini"
exec 6>"$E2E_TMP/display_b"
Xvfb -displayfd 6 -screen 0 1366x768x24 -nolisten tcp 7>&- >"$E2E_TMP/xvfb_b.log" 2>&1 &
XVFB_B=$!
display_a=$DISPLAY
wait_for_file "$E2E_TMP/display_b" 30 && e2e_until 30 test -s "$E2E_TMP/display_b" || e2e_fail "second Xvfb did not start"
display_b=":$(head -n1 "$E2E_TMP/display_b")"
e2e_until 30 env DISPLAY="$display_b" xprop -root >/dev/null 2>&1 || e2e_fail "second Xvfb does not answer"


export UBOX_SIM_LINE_CAPTURE="$E2E_TMP/line_a.wav"
(cd / && PGPASSWORD=seat_a-secret exec "$E2E_APP/Trelwick" 6>&- 7>&-) >"$E2E_TMP/program.log" 2>&1 &
E2E_PID=$!
(cd / && DISPLAY=$display_b UBOX_SIM_LINE_CAPTURE="$E2E_TMP/line_b.wav" PGPASSWORD=seat_b-secret \
    exec "$app_b/Trelwick" 6>&- 7>&-) >"$E2E_TMP/program_b.log" 2>&1 &
PID_B=$!
title="岚柏铁路电话订票助手 V1.0"
win_a=$(e2e_wait_window "$title" 30) || e2e_fail "seat A's main window did not appear"
win_b=$(DISPLAY=$display_b e2e_wait_window "$title" 30) || e2e_fail "seat B's main window did not appear"
on_a() { export DISPLAY=$display_a; win=$win_a; }
on_b() { export DISPLAY=$display_b; win=$win_b; }
sleep 1

# B's rows of 张伟 and 王芳 as they look now, to see them change without B doing anything.
rows_b() { DISPLAY=$display_b import -window root -crop 1366x36+0+$((106 + ${2:-0} * 18)) "$1" 2>/dev/null; }
changed_b() { rows_b "$E2E_TMP/now.png" "${2:-0}"; [ "$(compare -metric AE "$1" "$E2E_TMP/now.png" null: 2>&1)" != 0 ]; }
rows_b "$E2E_TMP/b_before_claims.png"

# Seat A books two passengers: the count set to 2, the booking line dialed, the trip keyed (乘客数量 ticks the first
# two not booked: 张伟 and 王芳), the batch started.
on_a
e2e_open_line_and_tick
click 1110 319; xdotool key ctrl+a; xdotool type 2
e2e_dial_and_key_trip
e2e_until 10 test "$(holder 张伟)" = "seat_a@$(hostname)" || e2e_fail "A's batch did not claim 张伟: $(holder 张伟)"
[ "$(holder 王芳)" = "seat_a@$(hostname)" ] || e2e_fail "A's batch did not claim 王芳"

# Seat B's list shows them held by A at once, and B's screenshot shows it.
e2e_until 3 changed_b "$E2E_TMP/b_before_claims.png" || e2e_fail "seat B's list did not show A's claims"
sleep 0.5
DISPLAY=$display_b import -window root "$shot" 2>/dev/null

# Seat B: a click on 张伟's box (held by A) ticks nothing, one on 赵敏's does. Then B books what is left: 乘客数量 (5)
# ticks the first passengers not booked that no other seat holds (赵敏, 孙强, 周洁) and says 3 to the line.
on_b
click 1085 68 1.5                        # 打开语音盒通讯
xdotool key Return; sleep 0.5            # 成功打开语音盒通讯.
# ticked_b <row>: the row's box on B's screen holds the red tick mark (the box's own tint follows hover and highlight).
ticked_b() {
    local red
    DISPLAY=$display_b import -window root -crop 10x10+6+$((110 + $1 * 18)) "$E2E_TMP/box.png" 2>/dev/null
    red=$(convert "$E2E_TMP/box.png" txt:- | grep -c -E ': \((1[89][0-9]|2[0-9][0-9]),[0-9]{1,2},[0-9]{1,2}\)')
    [ "$red" -ge 3 ]
}
ticked_b 0 && e2e_fail "张伟 is ticked on seat B before any click"
click 11 115
click 11 187
ticked_b 0 && e2e_fail "seat B could tick 张伟, whom seat A dials"
e2e_until 3 ticked_b 4 || e2e_fail "seat B's click on 赵敏's box did not tick her"
e2e_dial_and_key_trip
e2e_until 10 test "$(holder 周洁)" = "seat_b@$(hostname)" || e2e_fail "B's batch did not claim 周洁: $(holder 周洁)"
for name in 赵敏 孙强; do
    [ "$(holder $name)" = "seat_b@$(hostname)" ] || e2e_fail "B's batch did not claim $name: $(holder $name)"
done
for name in 张伟 王芳; do
    [ "$(holder $name)" = "seat_a@$(hostname)" ] || e2e_fail "$name left seat A: $(holder $name)"
done
[ -z "$(holder 李娜)" ] || e2e_fail "the suspended 李娜 was claimed"
xdotool search --onlyvisible --name '^提示$' >/dev/null 2>&1 && e2e_fail "seat B was warned about passengers it had ticked"

# Seat A confirms its order; B's list follows by itself.
on_a
wait_for_file "$E2E_APP/RecordSave/北京考察组/RecordWav.~tmp" 90 || e2e_fail "A's batch did not reach its end"
sleep 8
rows_b "$E2E_TMP/b_before_booking.png"
xdotool type --delay 40 "E20261215A"
xdotool key Return
wait_for_file "$E2E_APP/RecordSave/北京考察组/E20261215A.wav" 15 || e2e_fail "A's recording was not filed"
e2e_until 3 changed_b "$E2E_TMP/b_before_booking.png" || e2e_fail "seat B's list did not follow A's booking"

# Seat B confirms its order.
on_b
wait_for_file "$app_b/RecordSave/北京考察组/RecordWav.~tmp" 120 || e2e_fail "B's batch did not reach its end"
sleep 8
xdotool type --delay 40 "E20261215B"
xdotool key Return
wait_for_file "$app_b/RecordSave/北京考察组/E20261215B.wav" 15 || e2e_fail "B's recording was not filed"

# Every passenger booked exactly once, under the order of the seat that dialled them; no claim left.
for expected in "张伟:2 E20261215A" "王芳:2 E20261215A" "李娜:1 " "刘洋:2 E123456789" "赵敏:2 E20261215B" \
                "孙强:2 E20261215B" "周洁:2 E20261215B"; do
    name=${expected%%:*}
    [ "$(status_of "$name")" = "${expected#*:}" ] || e2e_fail "$name: $(status_of "$name"), not ${expected#*:}"
done
[ "$(sql "select count(*) from _Claim")" = 0 ] || e2e_fail "claims were left: $(sql "select Seat from _Claim")"
for seat in a b; do
    on_$seat
    xdotool key --clearmodifiers alt+f; sleep 0.4; xdotool key x
done
e2e_wait_exit 15 || e2e_fail "退出 did not end seat A's program"
for _ in $(seq 1 75); do kill -0 "$PID_B" 2>/dev/null || break; sleep 0.2; done
kill -0 "$PID_B" 2>/dev/null && e2e_fail "退出 did not end seat B's program"
PID_B=
keys_of() { multimon-ng -q -a DTMF -t wav "$E2E_TMP/line_$1.wav" 2>/dev/null | sed -n 's/^DTMF: //p' | tr -d '\n'; }
# Each ID number went down exactly one line (the line captures are complete once the programs ended).
for pair in "A:110101199003071233" "A:11010119851112048" "B:110105199001010010" "B:320582198705050028" \
            "B:440106197509090035"; do
    seat=${pair%%:*} digits=${pair#*:}
    mine=$(keys_of "${seat,,}")
    other=$(keys_of "$([ "$seat" = A ] && echo b || echo a)")
    [[ "$mine" == *"$digits"* ]] || e2e_fail "seat $seat's line lacks $digits: $mine"
    [[ "$other" == *"$digits"* ]] && e2e_fail "$digits went down both lines"
    [ "$(grep -o "$digits" <<<"$mine" | wc -l)" = 1 ] || e2e_fail "$digits was keyed twice on seat $seat's line"
done
[[ "$(keys_of a)$(keys_of b)" == *32010219780615002* ]] && e2e_fail "the suspended 李娜 was dialled"

echo "PASS two seats"
