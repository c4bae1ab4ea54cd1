#!/usr/bin/env bash
# The built program starts from another working folder, shows its main window by its caption, and "退出" ends it.
set -uo pipefail
. "$(dirname "$0")/lib.sh"
e2e_setup "$1"
shot="$2"

e2e_start
win=$(e2e_wait_window "岚柏铁路电话订票助手 V1.0") || e2e_fail "main window did not appear"
[ -d "$E2E_APP/RecordSave" ] || e2e_fail "RecordSave was not created beside the program"
sleep 0.5
import -window root "$shot" || e2e_fail "screenshot"
xdotool search --onlyvisible --name "^Loading" >/dev/null 2>&1 && e2e_fail "splash window still shown"

# 文件(&F) → 退出(&X)
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --clearmodifiers alt+f
sleep 0.4
xdotool key x
e2e_wait_exit 10 || e2e_fail "退出 did not end the program"
echo "PASS startup"
