#!/usr/bin/env bash
# A seat dies on the office server right after its last passenger's last key, its call never confirmed: the railway
# may have booked them. Once the dead seat's lease has run out the other seat's 乘客数量 and batch still never claim
# them; its list shows them keyed by that seat; an operator there books them from the order number heard (the question
# answered Yes), and every claim and keyed mark ends. Judged from the server's tables. Set up as in two_seats.sh, with
# an 8 s lease.
#   keyed_seats.sh <program folder> <make-database> <pg-serve> <screenshot of B>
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
    sed -i "/^\[Database\]/a Engine=server\nHost=$2\nPort=$port\nName=$database\nUser=$3\nSslMode=disable\nLeaseSeconds=8" \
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
group=$(sql "select Uniqid from _Group where GroupName='北京考察组'")
sql "insert into _Customer(Seq,CustomerName,CardID,uGroup) values
     ('5','赵敏','110105199001010010',$group)" || e2e_fail "the group's passengers"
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
keyed_by() { sql "select coalesce(string_agg(p.CustomerName, ',' order by p.Uniqid), '') from _Keyed k
                  join _Customer p on p.Uniqid=k.uCustomer where k.Seat='$1'"; }
claimed_by() { sql "select coalesce(string_agg(p.CustomerName, ',' order by p.Uniqid), '') from _Claim c
                    join _Customer p on p.Uniqid=c.uCustomer where c.Seat='$1'"; }
prompt_open() { xdotool search --onlyvisible --name '^提示$' >/dev/null 2>&1; }
sleep 1

# Seat A keys 张伟 and 王芳 (乘客数量 set to 2) and dies the moment its last key went out.
on_a
e2e_open_line_and_tick
click 1110 319; xdotool key ctrl+a; xdotool type 2
e2e_dial_and_key_trip
wait_for_file "$E2E_APP/RecordSave/北京考察组/RecordWav.~tmp" 90 || e2e_fail "A's batch did not reach its end"
kill -9 "$E2E_PID"; wait "$E2E_PID" 2>/dev/null; E2E_PID=
seat_a="seat_a@$(hostname)"
[ "$(keyed_by "$seat_a")" = "张伟,王芳" ] || e2e_fail "A's keyed passengers are not kept: $(keyed_by "$seat_a")"

# Well after A's lease ran out, seat B's 乘客数量 (5) ticks and claims only 赵敏: the keyed two are not free.
sleep 12
on_b
click 1085 68 1.5                        # 打开语音盒通讯
xdotool key Return; sleep 0.5            # 成功打开语音盒通讯.
click 1263 319 1                         # 乘客数量
seat_b="seat_b@$(hostname)"
[ "$(claimed_by "$seat_b")" = "赵敏" ] || e2e_fail "B's 乘客数量 claimed $(claimed_by "$seat_b"), not 赵敏 alone"
# B ticks them by hand as well and starts a batch: asked first; on No nothing is claimed or keyed.
click 11 115; click 11 133
click 1297 100 4                         # 直拨95105105: a batch needs a call
click 1063 346                           # 身份证号批量直拨
e2e_until 5 prompt_open || e2e_fail "B's batch over A's keyed passengers did not ask"
DISPLAY=$display_b import -window root "$shot" 2>/dev/null
xdotool key n; sleep 1                   # 否(&N)
[ "$(claimed_by "$seat_b")" = "赵敏" ] || e2e_fail "B claimed A's keyed passengers: $(claimed_by "$seat_b")"

# The operator at B heard A's call: 张伟 and 王芳 alone ticked (赵敏's tick taken off), the order number confirmed.
click 11 187
click 1145 415; xdotool key ctrl+a; xdotool type --delay 40 E20270102K
xdotool key Return
e2e_until 5 prompt_open || e2e_fail "B's confirmation of passengers it did not key did not ask"
xdotool key y; sleep 1                   # 是(&Y)
for name in 张伟 王芳; do
    [ "$(status_of $name)" = "2 E20270102K" ] || e2e_fail "$name: $(status_of $name), not booked by B's operator"
done
[ "$(status_of 赵敏)" = "0 " ] || e2e_fail "赵敏 was booked: $(status_of 赵敏)"
[ -z "$(keyed_by "$seat_a")" ] || e2e_fail "booked passengers are still keyed: $(keyed_by "$seat_a")"
[ -z "$(claimed_by "$seat_a")" ] || e2e_fail "A's claims of booked passengers were left: $(claimed_by "$seat_a")"
while prompt_open; do xdotool key Return; sleep 0.5; done
click 28 10 0.6; xdotool key x           # 文件 → 退出(&X)
# The practice line may still be on the call: the program asks first, and is told Yes.
e2e_until 3 prompt_open && xdotool key Return
for _ in $(seq 1 75); do kill -0 "$PID_B" 2>/dev/null || break; sleep 0.2; done
kill -0 "$PID_B" 2>/dev/null && e2e_fail "退出 did not end seat B's program"
PID_B=
keys_b=$(multimon-ng -q -a DTMF -t wav "$E2E_TMP/line_b.wav" 2>/dev/null | sed -n 's/^DTMF: //p' | tr -d '\n')
[[ "$keys_b" == *110101199003071233* || "$keys_b" == *11010119851112048* ]] &&
    e2e_fail "seat B keyed A's passengers again: $keys_b"
echo "PASS keyed seats"
