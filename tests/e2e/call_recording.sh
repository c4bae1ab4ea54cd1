#!/usr/bin/env bash
# A call's recording, judged from the files, through the windows against the simulated box and its practice line:
# 1. the program is killed while a call is recorded: the next start keeps the recording it left under a name that
#    says it was never confirmed, its header put right (every reader opens it whole), and says so;
# 2. the booking line hangs up after announcing the order number: the recording stops at once (the file no longer
#    grows), is kept as 未确认录音_<time>.wav, private to the user, and the order number typed afterwards goes into
#    the order-number box and files it under its name;
# 3. closing the main window during a call asks first: No keeps the program running, Yes ends it.
# With "full-disk" as the fourth argument instead: the group's folder is a small file system of its own that fills
# up during the call; the recording kept is whole as far as it goes and is marked incomplete, under the order number
# too.
# Clicks go to fixed places of the main window on a 1366x768 screen (see docs/main-window.png).
set -uo pipefail
. "$(dirname "$0")/lib.sh"
e2e_setup "$1" 1366x768
make_database="$2"
"$make_database" "$E2E_APP" --demo || e2e_fail "demo data"
password=$(sed -n 's/^Password=//p' "$E2E_APP/Trelwick.ini")
db() { sqlcipher "$E2E_APP/VoiceData/VoiceData.db" "PRAGMA key='$password'; $1" | tail -n1; }
folder="$E2E_APP/RecordSave/北京考察组"
temp="$folder/RecordWav.~tmp"

# wav_whole <file> <least seconds>: an independent reader takes it as 8 kHz line sound at least that long.
wav_whole() {
    soxi "$1" >/dev/null 2>&1 || { echo "soxi cannot read $1" >&2; return 1; }
    [ "$(soxi -r "$1")" = 8000 ] || { echo "$1 is not 8 kHz" >&2; return 1; }
    local seconds; seconds=$(soxi -D "$1")
    echo "$(basename "$1"): $seconds s"
    awk -v s="$seconds" -v least="$2" 'BEGIN { exit !(s >= least) }' || { echo "$1 holds only $seconds s" >&2; return 1; }
}
unconfirmed() { find "$folder" -maxdepth 1 -name '未确认录音_*.wav' | sort; }
main_window() { e2e_wait_window "岚柏铁路电话订票助手 V1.0" 30; }

if [ "${4:-}" = full-disk ]; then
    # Room for the check before the batch (a quarter of an hour of recording), filled once the recording runs.
    mkdir -p "$folder"
    mount -t tmpfs -o size=16m tinydisk "$folder" || e2e_fail "cannot mount a tmpfs on the group's folder (needs root)"
    trap 'umount -l "$folder" 2>/dev/null; e2e_cleanup' EXIT
    e2e_start
    win=$(main_window) || e2e_fail "main window did not appear"
    sleep 1
    e2e_open_line_and_tick
    e2e_dial_and_key_trip
    wait_for_file "$temp" 90 || e2e_fail "the batch did not start the recording"
    sleep 2
    dd if=/dev/zero of="$folder/.filler" bs=64k 2>/dev/null
    echo "disk filled: $(df -k --output=avail "$folder" | tail -n1) KB free"
    e2e_until 90 bash -c "[ ! -e '$temp' ] && [ -n \"\$(find '$folder' -maxdepth 1 -name '未确认录音_*.wav')\" ]" ||
        e2e_fail "the recording was not kept when the line hung up: $(ls -a "$folder")"
    call=$(unconfirmed)
    [ -e "$call.不完整" ] || e2e_fail "the recording cut short by the full disk is not marked incomplete"
    wav_whole "$call" 1 || e2e_fail "the recording cut short is not a whole WAV file as far as it goes"
    sleep 1
    import -window root "$3" 2>/dev/null     # the notice under the panel names the folder and the full disk
    xdotool type --delay 40 "E20270103"
    xdotool key Return
    wait_for_file "$folder/E20270103.wav" 15 || e2e_fail "the recording was not filed under the order number"
    [ -e "$folder/E20270103.wav.不完整" ] || e2e_fail "the filed recording lost its incomplete mark"
    [ -e "$call.不完整" ] && e2e_fail "the incomplete mark stayed behind the unconfirmed name"
    [ "$(db "select count(*) from _Customer where OrderID='E20270103' and Status=2;")" = 2 ] ||
        e2e_fail "the two passengers were not booked under the order number"
    xdotool key --clearmodifiers alt+f; sleep 0.4; xdotool key x
    e2e_wait_exit 15 || e2e_fail "退出 after the call did not end the program"
    echo "PASS call recording on a full disk"
    exit 0
fi

# 1. killed while recording
e2e_start
win=$(main_window) || e2e_fail "main window did not appear"
sleep 1
e2e_open_line_and_tick
e2e_dial_and_key_trip
wait_for_file "$temp" 90 || e2e_fail "the batch did not start the recording"
sleep 3
[ "$(stat -c %a "$folder")" = 700 ] || e2e_fail "the recording folder is $(stat -c %a "$folder"), not 700"
[ "$(stat -c %a "$temp")" = 600 ] || e2e_fail "the recording is $(stat -c %a "$temp"), not 600"
kill -9 "$E2E_PID"; wait "$E2E_PID" 2>/dev/null; E2E_PID=
echo "left behind: $(stat -c %s "$temp") bytes, data size in its header $(od -An -tu4 -j40 -N4 "$temp" | tr -d ' ')"
# Two more passengers for the next call; the killed call's two are put aside (乘客数量 ticks the first unprocessed).
db "update _Customer set Status=1 where CustomerName in ('张伟','王芳');
    insert into _Customer(Seq,CustomerName,CardID,uGroup) select '5','赵强','110101199001011237',2;
    insert into _Customer(Seq,CustomerName,CardID,uGroup) select '6','孙丽','44030419851203001X',2;" >/dev/null

e2e_start
e2e_wait_window "提示" 30 >/dev/null || e2e_fail "the next start did not say what it kept"
xdotool key Return; sleep 0.5
[ -e "$temp" ] && e2e_fail "the recording a killed program left is still the temporary file"
[ "$(unconfirmed | wc -l)" = 1 ] || e2e_fail "the recording a killed program left was not kept: $(ls "$folder")"
killed=$(unconfirmed)
wav_whole "$killed" 2 || e2e_fail "the kept recording of the killed call is not whole"
[ "$(stat -c %a "$killed")" = 600 ] || e2e_fail "the kept recording is $(stat -c %a "$killed"), not 600"

# 2. the far end hangs up: the recording stops with the call
win=$(main_window) || e2e_fail "main window did not appear after the restart"
click 1085 68 1.5                        # 打开语音盒通讯
xdotool key Return; sleep 0.5            # 成功打开语音盒通讯.
e2e_dial_and_key_trip                    # 乘客数量 ticks 赵强 and 孙丽
wait_for_file "$temp" 90 || e2e_fail "the second batch did not start the recording"
# The practice line announces the order number and hangs up.
e2e_until 90 bash -c "[ ! -e '$temp' ] && [ \$(find '$folder' -maxdepth 1 -name '未确认录音_*.wav' | wc -l) = 2 ]" ||
    e2e_fail "the recording was not kept when the line hung up: $(ls "$folder")"
call=$(comm -13 <(echo "$killed") <(unconfirmed))
size=$(stat -c %s "$call")
sleep 2
[ "$(stat -c %s "$call")" = "$size" ] || e2e_fail "the recording goes on growing after the call ended"
wav_whole "$call" 2 || e2e_fail "the kept recording of the call is not whole"
[ "$(stat -c %a "$call")" = 600 ] || e2e_fail "the kept recording is $(stat -c %a "$call"), not 600"
import -window root "$3" 2>/dev/null
# Typed after the hang-up, the order number goes into the order-number box: nothing has taken the keyboard.
xdotool type --delay 40 "E20270102"
xdotool key Return
wait_for_file "$folder/E20270102.wav" 15 || e2e_fail "the kept recording was not filed under the order number"
[ -e "$call" ] && e2e_fail "the kept recording stayed unconfirmed after its order number"
wav_whole "$folder/E20270102.wav" 2 || e2e_fail "the filed recording is not whole"
[ "$(db "select count(*) from _Customer where OrderID='E20270102' and Status=2;")" = 2 ] ||
    e2e_fail "the two passengers were not booked under the order number"
[ -e "$killed" ] || e2e_fail "the killed call's recording was lost"

# 3. closing during a call asks first
click 1297 100 4                         # 直拨95105105: a new call
xdotool key --clearmodifiers alt+f; sleep 0.4; xdotool key x
e2e_wait_window "提示" 10 >/dev/null || e2e_fail "closing during a call did not ask"
xdotool key Escape; sleep 1
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended although the operator said No"
click 500 500                            # the keyboard back to the main window (no window manager gives it back)
xdotool key --clearmodifiers alt+f; sleep 0.4; xdotool key x
e2e_wait_window "提示" 10 >/dev/null || e2e_fail "closing during a call did not ask the second time"
xdotool key Return
e2e_wait_exit 15 || e2e_fail "Yes did not end the program"
[ -e "$temp" ] && e2e_fail "a temporary recording was left behind"
echo "PASS call recording"
