#!/usr/bin/env bash
# On a desktop with a window manager (openbox), at 1366x768 or the same in logical pixels at a scale factor: the main
# window comes up maximised with the program's own icon and wholly on screen; the group window and a message box carry
# their own titles and open centred over their owner, as do the windows of the menus; Enter presses the message box's button, Esc closes the window.
# Arguments: <program folder> <make-database> <screenshot> [scale factor, default 1]
set -uo pipefail
. "$(dirname "$0")/lib.sh"
scale=${4:-1}
E2E_WM=openbox e2e_setup "$1" "$((1366 * scale))x$((768 * scale))"
"$2" "$E2E_APP" --demo >/dev/null || e2e_fail "demo data"
export QT_SCALE_FACTOR=$scale

# x y width height of a window's client area on the screen
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                             /^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print x, y, w, h}'
}
# centred <window> <owner>: the window's centre lies near its owner's (frames differ by a title bar's height)
centred() {
    read -r x y w h < <(geometry "$1")
    read -r ox oy ow oh < <(geometry "$2")
    local dx=$(((2 * x + w) / 2 - (2 * ox + ow) / 2)) dy=$(((2 * y + h) / 2 - (2 * oy + oh) / 2))
    [ "${dx#-}" -le $((20 * scale)) ] && [ "${dy#-}" -le $((30 * scale)) ]
}
click() { xdotool mousemove --window "$1" $(($2 * scale)) $(($3 * scale)) click 1; sleep 0.8; }

e2e_start
win=$(e2e_wait_window "^岚柏铁路电话订票助手 V1.0$") || e2e_fail "main window did not appear"
maximised() {
    state=$(xprop -id "$win" _NET_WM_STATE)
    [[ $state == *MAXIMIZED_VERT* && $state == *MAXIMIZED_HORZ* ]]
}
shown() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
hidden() { ! shown "$1"; }
e2e_until 15 maximised || e2e_fail "main window not maximised: $state"
sleep 0.5
icon=$(xprop -id "$win" _NET_WM_ICON)
[[ $icon == *"Icon ("* ]] || e2e_fail "main window has no icon of its own"
read -r x y w h < <(geometry "$win")
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le $((1366 * scale)) ] && [ $((y + h)) -le $((768 * scale)) ] ||
    e2e_fail "main window reaches off the screen: ${w}x${h} at $x,$y"
import -window root "$3" || e2e_fail "screenshot"

click "$win" 40 35                                    # 分组管理
admin=$(e2e_wait_window "^分组管理") || e2e_fail "group window did not appear"
[ "$(xdotool getwindowname "$admin")" = "分组管理" ] || e2e_fail "group window titled '$(xdotool getwindowname "$admin")'"
centred "$admin" "$win" || e2e_fail "group window not centred over the main window"
click "$admin" 145 15                                 # 修改分组, with no group selected
box=$(e2e_wait_window "^提示") || e2e_fail "no message box"
[ "$(xdotool getwindowname "$box")" = "提示" ] || e2e_fail "message box titled '$(xdotool getwindowname "$box")'"
centred "$box" "$admin" || e2e_fail "message box not centred over the group window"
xdotool key Return
e2e_until 5 hidden "^提示" || e2e_fail "Enter left the message box open"
xdotool windowfocus --sync "$admin" 2>/dev/null
xdotool key Escape
e2e_until 5 hidden "^分组管理" || e2e_fail "Esc left the group window open"

# The windows opened from the menus sit over the main window too.
for opening in "alt+t l 线路设置" "alt+t d 数据库设置" "alt+h a 关于"; do
    read -r menu key title <<<"$opening"
    xdotool windowfocus --sync "$win" 2>/dev/null
    xdotool key --clearmodifiers "$menu"; sleep 0.4; xdotool key "$key"
    dialog=$(e2e_wait_window "^$title\$") || e2e_fail "$title did not appear"
    sleep 0.3
    centred "$dialog" "$win" || e2e_fail "$title not centred over the main window"
    xdotool windowfocus --sync "$dialog" 2>/dev/null
    xdotool key Escape
    e2e_until 5 hidden "^$title\$" || e2e_fail "Esc left $title open"
done

xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --clearmodifiers alt+f; sleep 0.4; xdotool key x
e2e_wait_exit 10 || e2e_fail "退出 did not end the program"
echo "PASS desktop (scale $scale)"
