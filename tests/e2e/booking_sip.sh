#!/usr/bin/env bash
# The whole booking of booking.sh over a SIP line, in the running program: the practice line program answers SIP
# calls on 127.0.0.1 and the line is set up through 工具 → 线路设置 as an operator would (no registrar: calls go
# straight to it). The far end judges: it logs the keys it took step by step and announces an order number of its
# own choosing, which is read from its log and typed as the operator would from what was heard. The call is recorded
# from before dialing into the group's temporary recording, which the order confirmation files under that number;
# that file must decode to exactly the keys the booking sent.
# With "hang-up" the far end hangs up after the first passenger: the batch stops with a message, no automatic
# recording starts, the order number is refused, nobody is booked, and the far end saw exactly one call.
# With "strict" the far end is a strict menu (keys pressed while it speaks are lost, each ID number read back before
# its "1") and the batch follows the menu's prompts (拨号节奏 跟随语音提示): the far end takes every key once, loses
# none, and announces its order number. With "endless" the far end never stops speaking: the batch waits the longest
# prompt time (5 s), stops with its reason, and no key of a passenger reaches the far end.
# Clicks go to the same places of the main window as in booking.sh.
# booking_sip.sh <build/app> <make-database> <screenshot of the settings window> <screenshot after the booking>
#                [hang-up|strict|endless]
set -uo pipefail
. "$(dirname "$0")/lib.sh"
e2e_setup "$1" 1366x768
make_database="$2"
"$make_database" "$E2E_APP" --demo || e2e_fail "demo data"
folder="$E2E_APP/RecordSave/北京考察组"
mode=${5:-whole}
shot_after=$4
password=$(sed -n 's/^Password=//p' "$E2E_APP/Trelwick.ini")
db() { sqlcipher "$E2E_APP/VoiceData/VoiceData.db" "PRAGMA key='$password'; $1" | tail -n1; }
far="$E2E_TMP/far.log"

free_port() { # a port free for both UDP and TCP on 127.0.0.1
    python3 - <<'PY'
import socket
for _ in range(50):
    t = socket.socket(); t.bind(("127.0.0.1", 0)); port = t.getsockname()[1]
    u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        u.bind(("127.0.0.1", port)); print(port); break
    except OSError:
        pass
    finally:
        u.close(); t.close()
PY
}

# The far end.
port=$(free_port)
[ -n "$port" ] || e2e_fail "no free port"
hang_up=()
[ "$mode" = hang-up ] && hang_up=(--hang-up-after 1)
[ "$mode" = strict ] && hang_up=(--menu strict)
[ "$mode" = endless ] && hang_up=(--menu endless)
"$E2E_APP/practice-line" --listen "127.0.0.1:$port" --log "$far" --capture "$E2E_TMP/far.wav" "${hang_up[@]}" \
    >"$E2E_TMP/practice.log" 2>&1 &
PRACTICE_PID=$!
trap 'kill "$PRACTICE_PID" 2>/dev/null; e2e_cleanup' EXIT
for _ in $(seq 1 50); do
    grep -q "^listening on 127.0.0.1:$port" "$E2E_TMP/practice.log" && break
    kill -0 "$PRACTICE_PID" 2>/dev/null || e2e_fail "practice-line ended: $(cat "$E2E_TMP/practice.log")"
    sleep 0.2
done
grep -q "^listening on" "$E2E_TMP/practice.log" || e2e_fail "practice-line did not start listening"


# The keys the far end took, one step a line, as "keys …" lines of its log.
far_keys() { sed -n 's/^keys //p' "$far" | tr '\n' ' '; }
trip="109 0305 1 12 2 "                  # T109 → 109, 0305, stations 1 and 12, two passengers
first="1 110101199003071233# 1 "         # each passenger: 1, ID number (X keyed as *) and #, 1
second="1 11010119851112048*# 1 "

# Waits (up to $1 s) for the order number the far end announces and for its hang-up, and types the number into the
# order number field as the operator would from what was heard; sets `order`.
confirm_far_order() {
    e2e_until "$1" grep -q '^order number ' "$far" || e2e_fail "the far end announced no order number: $(cat "$far")"
    order=$(sed -n 's/^order number //p' "$far" | head -n1)
    e2e_until 30 grep -q '^hung up' "$far" || e2e_fail "the far end did not finish the call"
    click 1150 414                       # the order number field
    xdotool type --delay 40 "$order"
    xdotool key Return
}

booking_whole() {
    click 1051 375                       # 身份证拨完后,开始自动录音: off, the whole call is recorded instead
    # 录音 into the group's temporary recording, from before the call is placed.
    click 1325 68 0.2
    e2e_wait_dialog_over "$win" || e2e_fail "the recording's save dialog did not open"
    sleep 0.5
    e2e_paste "$folder/RecordWav.~tmp"; xdotool key Return; sleep 0.8
    wait_for_file "$folder/RecordWav.~tmp" 10 || e2e_fail "recording did not start"
    e2e_dial_and_key_trip
    # Two passengers at 6 + 3 + 3 seconds each, then the far end announces a number of its own and hangs up.
    local order
    confirm_far_order 90
    wait_for_file "$folder/$order.wav" 15 || e2e_fail "the recording was not filed under the order number $order"
    [ -e "$folder/RecordWav.~tmp" ] && e2e_fail "the temporary recording was left behind"
    [ "$(soxi -r "$folder/$order.wav")" = 8000 ] || e2e_fail "recording is not an 8 kHz WAV"
    echo "recording: $(soxi -D "$folder/$order.wav") s"
    [ "$(db "select count(*) from _Customer where OrderID='$order' and Status=2;")" = 2 ] ||
        e2e_fail "the two passengers were not booked under $order"
    import -window root "$shot_after" 2>/dev/null
    e2e_quit_during_call 15 || e2e_fail "退出 did not end the program"

    # The far end took every key of every passenger, step by step, in one call placed to the booking number.
    [ "$(far_keys)" = "$trip$first$second" ] ||
        e2e_fail "the far end took '$(far_keys)', sent were '$trip$first$second'"
    [ "$(grep -c '^INVITE ' "$far")" = 1 ] && grep -q '^INVITE sip:95105105@' "$far" ||
        e2e_fail "the far end saw other calls: $(grep '^INVITE' "$far")"
    # The number went into the call set-up, not down the line as tones.
    local expected keys
    expected=$(echo "$trip$first$second" | tr -d ' ')
    keys=$(multimon-ng -q -a DTMF -t wav "$folder/$order.wav" 2>/dev/null | sed -n 's/^DTMF: //p' | tr -d '\n')
    [ "$keys" = "$expected" ] || e2e_fail "the recording holds the keys '$keys', sent were '$expected'"
    echo "PASS booking over SIP (order number $order chosen by the far end)"
}

booking_strict() {
    # The trip is keyed by hand: after each prompt, as a clerk listening to the line would; the batch starts at once
    # after the count, while the menu asks for the first passenger.
    E2E_ANSWER_WAIT=10 E2E_TRIP_PAUSE=8 E2E_COUNT_PAUSE=1 e2e_dial_and_key_trip
    local order
    confirm_far_order 120
    e2e_until 15 test "$(db "select count(*) from _Customer where OrderID='$order' and Status=2;")" = 2 ||
        e2e_fail "the two passengers were not booked under $order"
    import -window root "$shot_after" 2>/dev/null
    e2e_quit_during_call 15 || e2e_fail "退出 did not end the program"
    # The strict menu lost no key, took every step once, and read each ID number back before its "1".
    grep -q '^discarded' "$far" && e2e_fail "the strict menu lost keys: $(grep '^discarded' "$far")"
    [ "$(far_keys)" = "$trip$first$second" ] ||
        e2e_fail "the far end took '$(far_keys)', sent were '$trip$first$second'"
    grep -q '^prompt 您输入的是110101199003071233确认请按1。' "$far" &&
        grep -q '^prompt 您输入的是11010119851112048\*确认请按1。' "$far" ||
        e2e_fail "the far end did not read the ID numbers back: $(grep '^prompt' "$far")"
    grep -q '^prompt 没有听到' "$far" && e2e_fail "the far end waited for a key: $(grep '^prompt' "$far")"
    echo "PASS strict menu over SIP, followed by the batch (order number $order)"
}

booking_endless() {
    local before
    before=$(db "select group_concat(Status||'/'||OrderID) from _Customer;")
    e2e_dial_and_key_trip
    e2e_wait_window '^提示$' 40 >/dev/null || e2e_fail "no message said the batch stopped"
    sleep 0.5
    import -window root "$shot_after" 2>/dev/null
    xdotool key Return; sleep 0.5
    sleep 4                              # a batch that went on would key the first passenger by now
    click 500 400
    e2e_quit_during_call 15 || e2e_fail "退出 did not end the program"
    [ "$(far_keys)" = "$trip" ] || e2e_fail "the far end took '$(far_keys)', expected only the trip '$trip'"
    [ "$(db "select group_concat(Status||'/'||OrderID) from _Customer;")" = "$before" ] ||
        e2e_fail "the passengers' bookings changed"
    echo "PASS a prompt that never ends stops the batch"
}

booking_hang_up() {
    local before files
    before=$(db "select group_concat(Status||'/'||OrderID) from _Customer;")
    files=$(ls -A "$folder" 2>/dev/null)
    # 身份证拨完后,开始自动录音 stays on: it must not start on the ended call.
    e2e_dial_and_key_trip
    e2e_until 60 grep -q '^hung up' "$far" || e2e_fail "the far end did not hang up: $(cat "$far")"
    e2e_wait_window '^提示$' 20 >/dev/null || e2e_fail "no message said the call ended"
    sleep 0.5
    import -window root "$shot_after" 2>/dev/null
    xdotool key Return; sleep 0.5
    [ -z "$(xdotool search --onlyvisible --name '^提示$' 2>/dev/null)" ] || e2e_fail "more than one message"
    sleep 8                              # a batch that went on would key the second passenger by now
    [ -e "$folder/RecordWav.~tmp" ] && e2e_fail "a recording started on the ended call"
    # An order number typed for this batch is refused with a word (a number no demo passenger holds).
    click 1150 414
    xdotool type --delay 40 "E987654320"
    xdotool key Return
    e2e_wait_window '^提示$' 10 >/dev/null || e2e_fail "the order number was taken without a word"
    xdotool key Return; sleep 1
    click 500 400                        # the passenger list: the menu keys go to the main window
    e2e_quit_during_call 15 || {
        import -window root "${shot_after%.png}-exit.png" 2>/dev/null
        e2e_fail "退出 did not end the program"
    }

    [ "$(db "select group_concat(Status||'/'||OrderID) from _Customer;")" = "$before" ] ||
        e2e_fail "the passengers' bookings changed"
    [ "$(db "select count(*) from _Customer where OrderID='E987654320';")" = 0 ] || e2e_fail "somebody was booked"
    [ "$(ls -A "$folder" 2>/dev/null)" = "$files" ] || e2e_fail "the recordings changed: $(ls -A "$folder")"
    # One call only: no key after the hang-up became a call of its own.
    [ "$(grep -c '^INVITE ' "$far")" = 1 ] || e2e_fail "the far end saw more than one call: $(grep '^INVITE' "$far")"
    [ "$(far_keys)" = "$trip$first" ] || e2e_fail "the far end took '$(far_keys)', expected '$trip$first'"
    echo "PASS far end hangs up after the first passenger"
}

e2e_start
win=$(e2e_wait_window "岚柏铁路电话订票助手 V1.0") || e2e_fail "main window did not appear"
sleep 1

# 工具 → 线路设置: SIP line, straight to the practice line, bound to 127.0.0.1. Fields in tab order from the first,
# 线路类型: kind, server, register, user, authentication user, password, 清除, transport, (CA file: only for TLS),
# SRTP, local address, local SIP port, RTP ports, symmetric RTP, key mode, ring time-out, follow redirect, 测试注册, 确认.
click 500 400                            # the passenger list: the main window takes the keys
xdotool key --clearmodifiers alt+t; sleep 0.4; xdotool key l
e2e_wait_window "线路设置" >/dev/null || e2e_fail "the line settings window did not appear"
sleep 0.5
xdotool key Down; sleep 0.2
xdotool key Tab; xdotool type --delay 30 "127.0.0.1:$port"
xdotool key Tab space
for _ in 1 2 3 4 5 6; do xdotool key Tab; done
xdotool key Tab; xdotool type --delay 30 "127.0.0.1"
sleep 0.5
import -window root "$3" 2>/dev/null
# Past the ports, 按键方式, 振铃超时, 跟随转接 and 测试注册 to 确认.
xdotool key Tab Tab Tab Tab Tab Tab Tab Tab space; sleep 0.5
grep -q '^Kind=sip' "$E2E_APP/Trelwick.ini" && grep -q "^Host=127.0.0.1:$port" "$E2E_APP/Trelwick.ini" &&
    grep -q '^Register=0' "$E2E_APP/Trelwick.ini" && grep -q '^Local=127.0.0.1' "$E2E_APP/Trelwick.ini" ||
    e2e_fail "the settings window did not save the line: $(sed -n '/\[Line\]/,$p' "$E2E_APP/Trelwick.ini")"
if [ "$mode" = strict ] || [ "$mode" = endless ]; then
    # Again 工具 → 线路设置. The pacing fields follow 确认 and 取消 in the tab order, so from 线路类型 backwards:
    # 拨号节奏 (跟随语音提示, which enables the three fields after it: 提示结束的静音, 语音电平, 提示最长 (5 s for
    # the endless far end)), then back past it to 取消 and 确认.
    click 500 400                        # the passenger list: the main window takes the keys
    xdotool key --clearmodifiers alt+t; sleep 0.4; xdotool key l
    e2e_wait_window "线路设置" >/dev/null || e2e_fail "the line settings window did not appear again"
    sleep 0.5
    xdotool key shift+Tab Down; sleep 0.3
    if [ "$mode" = endless ]; then
        xdotool key Tab Tab Tab ctrl+a; xdotool type --delay 30 "5"
        xdotool key shift+Tab shift+Tab shift+Tab
    fi
    xdotool key shift+Tab shift+Tab space; sleep 0.5
    grep -q '^Pacing=menu' "$E2E_APP/Trelwick.ini" || e2e_fail "the pacing was not saved: $(cat "$E2E_APP/Trelwick.ini")"
    [ "$mode" = endless ] && { grep -q '^LongestPrompt=5' "$E2E_APP/Trelwick.ini" || e2e_fail "提示最长 not saved"; }
fi

e2e_open_line_and_tick
case "$mode" in
whole) booking_whole ;;
strict) booking_strict ;;
endless) booking_endless ;;
hang-up) booking_hang_up ;;
*) e2e_fail "unknown case $mode" ;;
esac
