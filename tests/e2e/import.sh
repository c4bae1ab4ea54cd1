#!/usr/bin/env bash
# The passenger import through the running program, as an operator does it: 导入乘客资料, a CSV file chosen in the file
# dialog, its preview read; 取消 stores nothing, 确定 stores exactly the rows the preview shows as imported (a row whose
# ID is already in the group and one whose check character is wrong are left out). What is stored is read from the
# SQLCipher file itself.
set -uo pipefail
. "$(dirname "$0")/lib.sh"
e2e_setup "$1" 1366x768
make_database="$2"
"$make_database" "$E2E_APP" --demo || e2e_fail "demo data"
password=$(sed -n 's/^Password=//p' "$E2E_APP/Trelwick.ini")
db() { sqlcipher "$E2E_APP/VoiceData/VoiceData.db" "PRAGMA key='$password'; $1" | tail -n1; }
before=$(db "select count(*) from _Customer;")
csv="$E2E_TMP/tuandui.csv" # typed into the file dialog: ASCII keys only
# A title row, the columns under other names and in another order; 张伟 is in the demo group already.
printf '"XX旅行社团队名单",,\r\n"证件号码","姓名","序号"\r\n"110105199001010029"," 刘洋 ","1"\r\n' >"$csv"
printf '"110101199003071233","张伟","2"\r\n"110105199001010022","陈静","3"\r\n"11010519900303004X","李娜","4"\r\n' >>"$csv"

e2e_start
win=$(e2e_wait_window "岚柏铁路电话订票助手 V1.0") || e2e_fail "main window did not appear"
sleep 1

# open_preview: 导入乘客资料, the file typed into the file dialog; prints the preview's window id.
open_preview() {
    local dialog
    xdotool windowfocus --sync "$win" 2>/dev/null
    click 140 34 # 导入乘客资料
    dialog=$(e2e_wait_window '^导入格式') || e2e_fail "导入乘客资料 opened no file dialog"
    sleep 1
    xdotool windowfocus --sync "$dialog" 2>/dev/null
    xdotool type --delay 30 "$csv"
    xdotool key Return
    e2e_wait_window '^导入乘客资料$' 30 || e2e_fail "no preview opened"
}
preview=$(open_preview)
sleep 2 # the four rows are read in the first slice
import -window root "${3%.png}-preview.png" 2>/dev/null
e2e_press_preview "$preview" cancel
e2e_until 5 bash -c "! xdotool search --onlyvisible --name '^导入乘客资料$' >/dev/null 2>&1" ||
    e2e_fail "取消 did not close the preview"
[ "$(db "select count(*) from _Customer;")" = "$before" ] || e2e_fail "取消 stored passengers"

preview=$(open_preview)
sleep 2
e2e_press_preview "$preview" ok
w=$(e2e_wait_window '^提示$' 20) || e2e_fail "确定 said nothing"
import -window root "$3" 2>/dev/null
xdotool windowfocus --sync "$w" 2>/dev/null
xdotool key Return
e2e_until 5 bash -c "! xdotool search --onlyvisible --name '^提示$' >/dev/null 2>&1" || e2e_fail "the message did not close"
[ "$(db "select count(*) from _Customer;")" = $((before + 2)) ] ||
    e2e_fail "确定 stored $(( $(db "select count(*) from _Customer;") - before )) passengers, not the 2 shown"
[ "$(db "select group_concat(Seq||':'||CustomerName||':'||CardID, ' ') from _Customer where Uniqid > (select max(Uniqid) - 2 from _Customer);")" = \
  "1:刘洋:110105199001010029 4:李娜:11010519900303004X" ] || e2e_fail "确定 stored other rows than the preview showed"

xdotool windowfocus --sync "$win" 2>/dev/null; sleep 0.3
xdotool key --clearmodifiers alt+f; sleep 0.4; xdotool key x
e2e_wait_exit 15 || e2e_fail "退出 did not end the program"
echo "PASS import"
