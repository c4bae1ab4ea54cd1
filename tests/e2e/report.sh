#!/usr/bin/env bash
# The booking report from the running program: some of the demonstration group booked and one suspended, the status
# bar's progress bar shows it, 文件 → 订票报告 with the ID numbers masked saves a PDF, and the PDF holds every order
# number and passenger with the ID numbers masked. Screenshots: the main window, then the
# report's first page.
set -uo pipefail
. "$(dirname "$0")/lib.sh"
e2e_setup "$1" 1366x768
make_database="$2"
"$make_database" "$E2E_APP" --demo || e2e_fail "demo data"
password=$(sed -n 's/^Password=//p' "$E2E_APP/Trelwick.ini")
db() { sqlcipher "$E2E_APP/VoiceData/VoiceData.db" "PRAGMA key='$password'; $1" | tail -n1; }
group=$(db "select uGroup from _Customer where CustomerName='张伟';")
# Two waiting passengers booked under one order number, the next one suspended (the demonstration group holds one
# booked already, under its own order number).
db "update _Customer set Status=2,OrderID='E20261215' where Uniqid in
    (select Uniqid from _Customer where uGroup=$group and Status=0 order by Uniqid limit 2);" >/dev/null
db "update _Customer set Status=1 where Uniqid=
    (select Uniqid from _Customer where uGroup=$group and Status=0 order by Uniqid limit 1);" >/dev/null
total=$(db "select count(*) from _Customer where uGroup=$group;")
booked=$(db "select count(*) from _Customer where uGroup=$group and Status=2;")
orders=$(sqlcipher "$E2E_APP/VoiceData/VoiceData.db" "PRAGMA key='$password';
    select distinct OrderID from _Customer where uGroup=$group and Status=2;" | grep -vx ok)
[[ "$orders" == *E20261215* ]] || e2e_fail "booking two"

e2e_start
win=$(e2e_wait_window "岚柏铁路电话订票助手 V1.0") || e2e_fail "main window did not appear"
sleep 1.5
import -window root "$3" 2>/dev/null || e2e_fail "screenshot"

pdf="$E2E_TMP/report.pdf"
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --clearmodifiers alt+f; sleep 0.4; xdotool key r
e2e_wait_window "提示" 10 >/dev/null || e2e_fail "no question about full ID numbers"
sleep 0.3
xdotool key Escape                        # 否: masked
e2e_wait_window "订票报告" 10 >/dev/null || e2e_fail "no save dialog"
sleep 0.5
xdotool type --delay 30 "$pdf"
xdotool key Return
wait_for_file "$pdf" 20 || e2e_fail "the report was not saved"
done_box=$(e2e_wait_window "提示" 10) || e2e_fail "no message after saving"
xdotool windowfocus --sync "$done_box" 2>/dev/null
xdotool key Return                        # 订票报告已保存.
sleep 0.5
text=$(pdftotext -layout "$pdf" -) || e2e_fail "pdftotext"
for want in $orders "已订票 $booked 人" "挂起 1 人" "共 $total 人" "第 1 页，共 1 页"; do
    [[ "$text" == *"$want"* ]] || e2e_fail "the report lacks $want:
$text"
done
while IFS='|' read -r name card; do
    [[ "$text" == *"$name"* ]] || e2e_fail "the report lacks $name"
    [[ "$text" == *"$card"* ]] && e2e_fail "the report shows $name's ID number whole"
    [[ "$text" == *"${card:0:6}"*"${card: -4}"* ]] || e2e_fail "the report lacks $name's masked ID number"
done < <(sqlcipher "$E2E_APP/VoiceData/VoiceData.db" "PRAGMA key='$password';
    select trim(CustomerName)||'|'||trim(CardID) from _Customer where uGroup=$group;" | grep -vx ok)
[ -n "${4:-}" ] && pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$pdf" "${4%.png}"

xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --clearmodifiers alt+f; sleep 0.4; xdotool key x
e2e_wait_exit 15 || e2e_fail "退出 did not end the program"
echo "PASS report"
