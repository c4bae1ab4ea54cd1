#!/usr/bin/env bash
# Only what the booking line heard is booked, on the practice line, through the windows, judged from the database and
# the line capture: an order number typed while the batch still counts down is refused; the program killed right
# after the last passenger's last key leaves both passengers keyed-unconfirmed; after a restart a new batch asks
# about them and keys nothing, and an order number confirmed with no call at all asks first (No by default: Enter
# books nothing) and books them only on Yes, with the killed call's recording filed under it. Clicks as in booking.sh.
set -uo pipefail
. "$(dirname "$0")/lib.sh"
e2e_setup "$1" 1366x768
make_database="$2"
"$make_database" "$E2E_APP" --demo || e2e_fail "demo data"
password=$(sed -n 's/^Password=//p' "$E2E_APP/Trelwick.ini")
db() { sqlcipher "$E2E_APP/VoiceData/VoiceData.db" "PRAGMA key='$password'; $1" | tail -n1; }
booked() { db "select count(*) from _Customer where Status=2 and CustomerName in ('张伟','王芳');"; }
keyed() { db "select count(*) from _Keyed k join _Customer c on c.Uniqid=k.uCustomer where c.CustomerName in ('张伟','王芳');"; }
folder="$E2E_APP/RecordSave/北京考察组"
title="岚柏铁路电话订票助手 V1.0"
prompt_open() { xdotool search --onlyvisible --name '^提示$' >/dev/null 2>&1; }
order_box() { click 1145 415; xdotool key ctrl+a; xdotool type --delay 40 "$1"; }

export UBOX_SIM_LINE_CAPTURE="$E2E_TMP/line1.wav"
e2e_start
win=$(e2e_wait_window "$title") || e2e_fail "main window did not appear"
sleep 1
e2e_open_line_and_tick
e2e_dial_and_key_trip

# Two seconds into the batch's first pause: the order number is refused, nothing is booked.
sleep 2
order_box E7654321
xdotool key Return
e2e_until 5 prompt_open || e2e_fail "the order number typed during the countdown was taken without a word"
[ "$(booked)" = 0 ] || e2e_fail "an order number typed during the countdown booked passengers"
xdotool key Return; sleep 0.5

# Killed the moment the last key went out (the automatic recording starts after it).
wait_for_file "$folder/RecordWav.~tmp" 90 || e2e_fail "the batch did not reach its end"
kill -9 "$E2E_PID"; wait "$E2E_PID" 2>/dev/null; E2E_PID=
[ "$(booked)" = 0 ] || e2e_fail "passengers were booked by a killed program"
[ "$(keyed)" = 2 ] || e2e_fail "the passengers keyed on the killed call are not kept as keyed: $(keyed)"

# Started again: the list shows them keyed; a batch over them asks first, and on No keys nothing.
export UBOX_SIM_LINE_CAPTURE="$E2E_TMP/line2.wav"
e2e_start
win=$(e2e_wait_window "$title") || e2e_fail "main window did not appear after the restart"
# The killed call's recording is kept at the start, and said so.
e2e_until 10 prompt_open || e2e_fail "the start did not say the killed call's recording was kept"
ls "$folder"/未确认录音_*.wav >/dev/null 2>&1 || e2e_fail "the killed call's recording was not kept at the start"
xdotool key Return; sleep 0.5
sleep 1
import -window root "$3" 2>/dev/null
e2e_open_line_and_tick
click 1297 100 4                         # 直拨95105105: a batch needs a call
click 1063 346                           # 身份证号批量直拨
e2e_until 5 prompt_open || e2e_fail "a batch over keyed-unconfirmed passengers did not ask"
xdotool key n; sleep 8                  # 否(&N)
prompt_open && e2e_fail "a second message followed the question"
[ "$(keyed)" = 2 ] || e2e_fail "the question changed the keyed passengers"

# No batch on this call: the order number asks; Enter (the default, No) books nothing, then Yes books them.
order_box E555
xdotool key Return
e2e_until 5 prompt_open || e2e_fail "an order number with no call booked without a question"
xdotool key Return; sleep 1
[ "$(booked)" = 0 ] || e2e_fail "Enter on the question booked the passengers"
click 1145 415; xdotool key Return
e2e_until 5 prompt_open || e2e_fail "the second confirmation did not ask"
xdotool key y; sleep 1                  # 是(&Y)
[ "$(db "select count(*) from _Customer where Status=2 and OrderID='E555';")" = 2 ] ||
    e2e_fail "Yes did not book the two passengers under E555"
[ "$(keyed)" = 0 ] || e2e_fail "booked passengers are still keyed-unconfirmed"
wait_for_file "$folder/E555.wav" 10 || e2e_fail "the killed call's recording was not filed under the order number"
while prompt_open; do xdotool key Return; sleep 0.5; done
click 500 400                        # the passenger list: the menu keys go to the main window
e2e_quit_during_call 15 || e2e_fail "退出 did not end the program"

keys2=$(multimon-ng -q -a DTMF -t wav "$E2E_TMP/line2.wav" 2>/dev/null | sed -n 's/^DTMF: //p' | tr -d '\n')
[[ "$keys2" == *110101199003071233* || "$keys2" == *11010119851112048* ]] &&
    e2e_fail "a keyed-unconfirmed passenger was keyed again: $keys2"
echo "PASS keyed"
