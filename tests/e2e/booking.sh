#!/usr/bin/env bash
# A whole booking in the running program, as an operator does it, against the simulated box and its practice line:
# open the box, dial the booking line, key the trip and the passenger count, batch-dial two ID numbers (the first
# imported with blanks around it, keyed without them), confirm the order number, and find the recording filed under it
# and both passengers booked. The keys that went down the line are heard back from the line capture. Clicks go to
# fixed places of the maximised main window on a 1366x768 screen (see docs/main-window.png), counted from the window's
# own top left corner, so they hold with or without a window manager's title bar.
set -uo pipefail
. "$(dirname "$0")/lib.sh"
e2e_setup "$1" 1366x768
make_database="$2"
"$make_database" "$E2E_APP" --demo || e2e_fail "demo data"
password=$(sed -n 's/^Password=//p' "$E2E_APP/Trelwick.ini")
db() { sqlcipher "$E2E_APP/VoiceData/VoiceData.db" "PRAGMA key='$password'; $1" | tail -n1; }
db "update _Customer set CardID=' '||CardID||'  ' where CustomerName='张伟';" >/dev/null
[ "$(db "select length(CardID) from _Customer where CustomerName='张伟';")" = 21 ] || e2e_fail "padding the ID number"
export UBOX_SIM_LINE_CAPTURE="$E2E_TMP/line.wav"
folder="$E2E_APP/RecordSave/北京考察组"

e2e_start
win=$(e2e_wait_window "岚柏铁路电话订票助手 V1.0") || e2e_fail "main window did not appear"
sleep 1
e2e_open_line_and_tick
e2e_dial_and_key_trip
wait_for_file "$folder/RecordWav.~tmp" 90 || e2e_fail "the batch did not start the recording"
sleep 8                                  # the practice line announces the order number
xdotool type --delay 40 "E20261215"
xdotool key Return
wait_for_file "$folder/E20261215.wav" 15 || e2e_fail "the recording was not filed under the order number"
[ -e "$folder/RecordWav.~tmp" ] && e2e_fail "the temporary recording was left behind"
[ "$(db "select count(*) from _Customer where OrderID='E20261215' and Status=2;")" = 2 ] ||
    e2e_fail "the two passengers were not booked under the order number"
echo "recording: $(soxi -D "$folder/E20261215.wav") s"; [ "$(soxi -r "$folder/E20261215.wav")" = 8000 ] || e2e_fail "recording is not an 8 kHz WAV"
import -window root "$3" 2>/dev/null

# The practice line may still be on the call: 退出 then asks before it hangs up.
e2e_quit_during_call 15 || e2e_fail "退出 did not end the program"

keys=$(multimon-ng -q -a DTMF -t wav "$E2E_TMP/line.wav" 2>/dev/null | sed -n 's/^DTMF: //p' | tr -d '\n')
for expected in 95105105 T109 110101199003071233 11010119851112048; do
    digits=${expected//[!0-9]/}
    [[ "$keys" == *"$digits"* ]] || e2e_fail "keys on the line ($keys) lack $expected"
done
[[ "$keys" == *"1110101199003071233#1"* ]] || e2e_fail "the blank-padded ID number was not keyed trimmed: $keys"
[[ "$keys" == *"11010119851112048*#"* ]] || e2e_fail "the ID number ending in X was not keyed as * then #: $keys"
echo "PASS booking"
