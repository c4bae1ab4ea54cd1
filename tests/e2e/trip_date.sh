#!/usr/bin/env bash
# A trip that cannot exist is refused where it is typed: in the running program, the group dialog (分组管理 →
# 添加新分组) is given dates that name no day of the year, one after another, each refused with a message and
# nothing stored; 29 February is taken. Judged from the database.
set -uo pipefail
. "$(dirname "$0")/lib.sh"
e2e_setup "$1" 1280x800
"$2" "$E2E_APP" || e2e_fail "database"
password=$(sed -n 's/^Password=//p' "$E2E_APP/Trelwick.ini")
db() { sqlcipher "$E2E_APP/VoiceData/VoiceData.db" "PRAGMA key='$password'; $1" | tail -n1; }
hidden() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

e2e_start
win=$(e2e_wait_window "岚柏铁路电话订票助手 V1.0") || e2e_fail "main window did not appear"
sleep 1
click 40 35                                          # 分组管理
admin=$(e2e_wait_window "^分组管理") || e2e_fail "group window did not appear"
xdotool mousemove --window "$admin" 50 15 click 1; sleep 0.5   # 添加新分组
dialog=$(e2e_wait_window "^添加新分组") || e2e_fail "group dialog did not appear"
xdotool type --delay 40 "T1"; xdotool key Return     # 分组名称, Enter moves on
xdotool type --delay 40 "K1"; xdotool key Return     # 车次

# Enter moves from 日期 through both station numbers to 确认, and presses it there.
save_with_date() {
    xdotool key ctrl+a; xdotool type --delay 40 "$1"
    xdotool key Return Return Return; sleep 0.2; xdotool key Return; sleep 0.5
}
for date in 2027 1332 0000 0100 1301 0230 0431 0931 1131 0132 9999; do
    save_with_date "$date"
    e2e_wait_window "^提示" 5 >/dev/null || e2e_fail "date $date was not refused"
    [ "$(db "select count(*) from _Group;")" = 0 ] || e2e_fail "date $date was stored"
    xdotool key Return
    e2e_until 5 hidden "^提示" || e2e_fail "the message about $date stayed open"
    xdotool windowfocus --sync "$dialog" 2>/dev/null # the keyboard back in the dialog, in 日期
done
save_with_date 0229
e2e_until 5 hidden "^添加新分组" || e2e_fail "29 February was refused"
[ "$(db "select GroupName||'|'||nDate from _Group;")" = "T1|229" ] || e2e_fail "the group with 0229 was not stored"
echo "PASS trip date"
