#!/usr/bin/env bash
# The Debian package as an operator's machine meets it: built by tools/package, installed with apt-get, started by an
# ordinary user with its desktop entry's command under Xvfb and openbox, its metadata validated, then removed and
# purged while the user's data stays. The new user's first hour is walked through on the way: the three first steps
# and the windows their buttons open, the first group bringing the list, the national area codes, the first import
# and the first booking on the practice line, the progress bar's text, playback with no sound output, help with an
# opener that finds no browser and without any opener, the area code kept to the next start, dialogs centred over the
# main window, the about window. Installing needs root; without it the test says so and is skipped.
# Usage: package.sh [first-start screenshot] [folder for the guide's screenshots]
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
shot=${1:-}
guide_shots=${2:-}

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the package test installs a Debian package system-wide and needs root"
    exit 77
fi

# One package test at a time on this machine; apt itself is shared with every other user of the machine.
exec 8>/tmp/trelwick-package-test.lock
flock 8
apt_locked() { flock /tmp/apt.lock "$@"; }

tmp=$(mktemp -d)
user="tw-pkg-$$"
home="/home/$user"
xvfb=
wm=
prog=
# Ends the program started as the user: runuser's child first, then runuser itself.
stop_prog() {
    [ -n "$prog" ] || return 0
    local child
    for child in $(pgrep -P "$prog"); do kill "$child" 2>/dev/null; done
    kill "$prog" 2>/dev/null
    wait "$prog" 2>/dev/null
    prog=
}
cleanup() {
    stop_prog
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    userdel -r "$user" >/dev/null 2>&1
    dpkg-query -W trelwick >/dev/null 2>&1 && apt_locked dpkg --purge trelwick >/dev/null 2>&1
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -f "$tmp/program.log" ] && sed 's/^/  program: /' "$tmp/program.log" >&2
    exit 1
}
mode_of() { stat -c %a "$1" 2>/dev/null; }
expect_mode() { # <path> <mode> <what>
    [ -e "$1" ] || fail "$3 missing: $1"
    [ "$(mode_of "$1")" = "$2" ] || fail "$3 has mode $(mode_of "$1"), expected $2: $1"
    [ "$(stat -c %U "$1")" = "$user" ] || fail "$3 is not owned by $user: $1"
}

deb=$("$repo/tools/package" | tail -n1) || fail "tools/package failed"
[ -f "$repo/$deb" ] || fail "no package at $deb"
echo "built $deb"

export DEBIAN_FRONTEND=noninteractive
apt_locked apt-get install -y -qq --no-install-recommends "$repo/$deb" >"$tmp/apt.log" 2>&1 ||
    { cat "$tmp/apt.log" >&2; fail "apt-get install"; }
[ -x /usr/lib/trelwick/Trelwick ] && [ -f /usr/lib/trelwick/libphonic_ubox.so ] || fail "programs not in /usr/lib/trelwick"
command -v trelwick >/dev/null || fail "no trelwick launcher on PATH"
desktop=/usr/share/applications/example.trelwick.Trelwick.desktop
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
appstreamcli validate --no-net /usr/share/metainfo/example.trelwick.Trelwick.metainfo.xml || fail "AppStream metadata does not validate"
[ -f /usr/share/icons/hicolor/scalable/apps/trelwick.svg ] && [ -f /usr/share/icons/hicolor/48x48/apps/trelwick.png ] ||
    fail "icon missing from the hicolor theme"
[ -f /usr/share/trelwick/guide/index.html ] || fail "operator's guide missing"
# Minimal systems may leave manual pages out when installing, so the package itself is asked.
dpkg-deb -c "$repo/$deb" | grep '/usr/share/man/man1/trelwick.1.gz$' >/dev/null || fail "manual page missing from the package"
dpkg-deb -c "$repo/$deb" | grep '/usr/share/man/zh_CN/man1/trelwick.1.gz$' >/dev/null ||
    fail "Chinese manual page missing from the package"
dpkg-deb -f "$repo/$deb" Recommends | grep -q 'xdg-utils' || fail "the package does not recommend xdg-utils"
grep -q '^StartupWMClass=trelwick$' "$desktop" || fail "the desktop entry names no StartupWMClass"
metainfo=/usr/share/metainfo/example.trelwick.Trelwick.metainfo.xml
grep -q '<name>Trelwick' "$metainfo" && grep -q '<summary>Book' "$metainfo" || fail "AppStream has no English name and summary"
grep -q '<name xml:lang="zh-CN">岚柏铁路电话订票助手</name>' "$metainfo" || fail "AppStream lost its Chinese name"

useradd -m -s /bin/sh "$user" || fail "useradd"
exec 5>"$tmp/display"
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$tmp/display")"
for _ in $(seq 1 100); do xprop -root >/dev/null 2>&1 && break; sleep 0.1; done
# A window manager, as on an operator's desktop: ordinary frames, and Escape reaches the window that has the focus.
mkdir -p "$tmp/xdg"
XDG_CONFIG_HOME="$tmp/xdg" openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
user_path=/usr/local/bin:/usr/bin:/bin
as_user() { # runs a command line as the user, in a login-like environment, from the user's home
    runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" PATH="$user_path" \
        DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 /bin/sh -c "cd && exec $1"
}

before=$(md5sum /usr/lib/trelwick/Trelwick)
as_user "$exec_line" >"$tmp/program.log" 2>&1 &
prog=$!
win=
for _ in $(seq 1 100); do
    win=$(xdotool search --onlyvisible --name "岚柏铁路电话订票助手 V1.0" 2>/dev/null | head -n1)
    [ -n "$win" ] && break
    kill -0 "$prog" 2>/dev/null || fail "the program ended before its main window appeared"
    sleep 0.2
done
[ -n "$win" ] || fail "main window did not appear"
[ -n "$shot" ] && import -window root "$shot" 2>/dev/null

data="$home/.local/share/trelwick"
config="$home/.config/trelwick"
expect_mode "$data" 700 "data folder"
expect_mode "$data/VoiceData" 700 "database folder"
expect_mode "$data/VoiceData/VoiceData.db" 600 "database"
expect_mode "$data/RecordSave" 700 "recordings folder"
expect_mode "$config" 700 "settings folder"
expect_mode "$config/Trelwick.ini" 600 "settings"
key=$(sed -n 's/^Password=//p' "$config/Trelwick.ini")
[ ${#key} -ge 32 ] || fail "no fresh database key in the settings"
tables=$(sqlcipher "$data/VoiceData/VoiceData.db" "PRAGMA key='$key';" ".tables" 2>&1)
echo "$tables" | grep -q _Customer || fail "the new database does not open with its key: $tables"
sqlcipher "$data/VoiceData/VoiceData.db" ".tables" >/dev/null 2>&1 && fail "the new database opens without its key"
sql() { sqlcipher "$data/VoiceData/VoiceData.db" "PRAGMA key='$key';" "$1" 2>/dev/null | tail -n1; }

# Docks and task bars match the window to the menu entry by its class: the launcher's name, as the entry starts it.
xprop -id "$win" WM_CLASS | grep -q '"trelwick"' || fail "the main window's class is not trelwick: $(xprop -id "$win" WM_CLASS)"

# Places in the main window, counted from its top left corner (the window as it first opens on a 1280x800 screen).
step_new="829 173"      # 新建分组
step_import="829 211"   # 导入乘客
step_line="829 249"     # 设置线路
code_field="990 101"    # 区号 field
code_button="1020 101"  # its picker button
click() { # the main window is given the focus first: a dialog just closed may have left it elsewhere
    xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win" 2>/dev/null
    sleep 0.3
    xdotool mousemove --window "$win" $1 click 1
    sleep "${2:-0.5}"
}
wait_window() { # <name pattern> [seconds]: prints the id of a visible window with that name
    local id
    for _ in $(seq 1 $((${2:-10} * 5))); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    return 1
}
wait_gone() { # <window id>
    for _ in $(seq 1 50); do xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
        xwininfo -id "$1" 2>/dev/null | grep -q IsViewable || return 0; sleep 0.2; done
    return 1
}
# centred <window> <owner>: the window's centre lies near its owner's (frames differ by a title bar's height)
centred() {
    local x y w h ox oy ow oh
    read -r x y w h < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                             /^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print x, y, w, h}')
    read -r ox oy ow oh < <(xwininfo -id "$2" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                             /^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print x, y, w, h}')
    local dx=$(((2 * x + w) / 2 - (2 * ox + ow) / 2)) dy=$(((2 * y + h) / 2 - (2 * oy + oh) / 2))
    [ "${dx#-}" -le 20 ] && [ "${dy#-}" -le 30 ]
}
preview_ok() { # <import preview window>: clicks 确定, at the preview's bottom right corner
    local WIDTH HEIGHT X Y SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove --window "$1" $((WIDTH - 145)) $((HEIGHT - 24)) click 1
    sleep 0.5
}
# The selected text of the field that has the focus, as Ctrl+C copies it.
copied_text() {
    # xclip stays behind to serve the empty selection until Ctrl+C takes it: never on the caller's pipe
    printf '' | xclip -selection clipboard >/dev/null 2>&1
    xdotool key --clearmodifiers ctrl+c
    sleep 0.4
    timeout 5 xclip -o -selection clipboard 2>/dev/null
}
guide_shot() { [ -n "$guide_shots" ] && import -window root "$guide_shots/$1" 2>/dev/null; return 0; }
guide_shot first-start.png

# A new database holds the country's area codes.
[ "$(sql "select count(*) from _AreaNumber;")" -ge 300 ] || fail "the new database lacks the national area codes"
for pair in "010 北京" "020 广州" "0991 乌鲁木齐"; do
    set -- $pair
    sql "select Tagname from _AreaNumber where CodeID='$1';" | grep -q "$2" || fail "area code $1 is not $2"
done

# The first steps: 设置线路 opens the line settings.
click "$step_line"
w=$(wait_window '^线路设置$') || fail "设置线路 did not open the line settings"
sleep 0.3
centred "$w" "$win" || fail "the line settings did not open centred over the main window"
guide_shot line-settings.png
xdotool key Escape
wait_gone "$w" || fail "the line settings did not close"
sleep 0.5
# 导入乘客 without a group says where groups are made and offers 分组管理.
click "$step_import"
w=$(wait_window '^提示$') || fail "导入乘客 without a group said nothing"
xdotool key y
w=$(wait_window '^分组管理$') || fail "是 did not open 分组管理"
xdotool key Escape
wait_gone "$w" || fail "分组管理 did not close"
[ "$(sql "select count(*) from _Group;")" = 0 ] || fail "a group appeared from nowhere"
# 新建分组 opens the group dialog; the group made there brings the passenger list.
click "$step_new"
w=$(wait_window '^添加新分组$') || fail "新建分组 did not open the group dialog"
xdotool type --delay 60 "tuan1"; xdotool key Tab
xdotool type --delay 60 "K1"; xdotool key Tab
xdotool type --delay 60 "0305"
guide_shot new-group.png
xdotool key Tab Tab Tab space
wait_gone "$w" || fail "the group dialog did not close"
[ "$(sql "select count(*) from _Group;")" = 1 ] || fail "新建分组 made no group"
sleep 0.5
# The steps are gone: where 新建分组 was, the (empty) list takes the click and nothing opens.
click "$step_new" 1
wait_window '^添加新分组$' 1 >/dev/null && fail "the first steps still show after the first group"

# The first import and the first call on the practice line, as the guide's first chapter tells them: two passengers
# from a CSV file, the box opened, the booking line dialled, the trip and the ID numbers keyed, the order number the
# line announces confirmed. Right-hand places are those of tests/e2e/lib.sh moved left by the narrower screen.
csv="$home/passengers.csv"
printf '序号,姓名,身份证号\r\n1,张伟,110101199003071233\r\n2,王芳,11010119851112048X\r\n' >"$csv"
chown "$user" "$csv"
click "140 34"                            # 导入乘客资料
w=$(wait_window '^导入格式') || fail "导入乘客资料 opened no file dialog"
sleep 0.5
xdotool type --delay 30 "$csv"
xdotool key Return
w=$(wait_window '^导入乘客资料$') || fail "the import showed no preview"
sleep 1
preview_ok "$w"
wait_gone "$w" || fail "确定 did not close the import's preview"
w=$(wait_window '^提示$' 20) || fail "the import said nothing when it ended"
xdotool key Return
wait_gone "$w" || fail "the import's message did not close"
[ "$(sql "select count(*) from _Customer;")" = 2 ] || fail "the import stored $(sql "select count(*) from _Customer;") passengers, not 2"
right=86                                  # the 1366-wide window's right-hand places are this much further right
rclick() { local x y; read -r x y <<<"$1"; click "$((x - right)) $y" "${2:-0.5}"; }
rclick "1085 68" 1.5                      # 打开语音盒通讯
w=$(wait_window '^提示$') || fail "opening the box said nothing"
xdotool key Return
wait_gone "$w" || fail "the box's message did not close"
click "11 115"; click "11 133"            # tick both passengers
rclick "1297 100" 4                       # 直拨95105105
for button in "1127 267" "1263 267" "1127 293" "1263 293" "1263 319"; do # 车次 日期 乘车站 到达站 乘客数量
    rclick "$button"
    rclick "1313 215" 3                   # 拨出
done
rclick "1063 346"                         # 身份证号批量直拨
recordings="$data/RecordSave/tuan1"
for _ in $(seq 1 450); do [ -e "$recordings/RecordWav.~tmp" ] && break; sleep 0.2; done
[ -e "$recordings/RecordWav.~tmp" ] || fail "the batch did not start the recording"
sleep 8                                   # the practice line announces the order number
xdotool type --delay 40 "E20261215"
xdotool key Return
for _ in $(seq 1 75); do [ -e "$recordings/E20261215.wav" ] && break; sleep 0.2; done
[ -e "$recordings/E20261215.wav" ] || fail "the recording was not filed under the order number"
[ "$(sql "select count(*) from _Customer where OrderID='E20261215' and Status=2;")" = 2 ] ||
    fail "the two passengers were not booked under the order number"
sleep 0.5
guide_shot booking.png

# The group's progress in the status bar reads in one dark colour over its light fill: inside the filled part (the
# whole bar, both passengers booked) no pixel is light, as text in the style's highlight colour would be.
import -window root "$tmp/booked.png" 2>/dev/null || fail "screenshot"
box=$(convert "$tmp/booked.png" -fill black +opaque "rgb(166,214,166)" -trim -format '%wx%h%X%Y' info: 2>/dev/null)
[[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -ge 100 ] ||
    fail "no filled progress bar in the status bar ($box)"
light=$(convert "$tmp/booked.png" -crop "$box" -colorspace Gray -threshold 92% -format '%[fx:mean]' info:)
dark=$(convert "$tmp/booked.png" -crop "$box" -colorspace Gray -threshold 40% -negate -format '%[fx:mean]' info:)
awk -v l="$light" -v d="$dark" 'BEGIN { exit !(l == 0 && d > 0.02) }' ||
    fail "the progress text is not one dark colour over the fill (light $light, dark $dark)"

# Playback on a desktop with no sound output says so (the recording is there, so nothing else has a word to say; the
# words are checked by the playback tests), and plays on.
click "11 115"                            # tick the first passenger
click "155 66" 1                          # 播放录音
w=$(wait_window '^提示$') || fail "playback with no sound output said nothing"
guide_shot no-sound.png
xdotool key Return
wait_gone "$w" || fail "the playback message did not close"

# 联机帮助 with xdg-open but nothing to open web pages (no browser): xdg-open ends with a failure and the operator is
# told where the guide is, exactly as without an opener.
command -v xdg-open >/dev/null || fail "xdg-open is not installed (tools/install-deps installs xdg-utils)"
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --clearmodifiers alt+h
sleep 0.4
xdotool key h
w=$(wait_window '^联机帮助$' 20) || fail "联机帮助 with an opener that found no browser showed nothing"
grep -q "xdg-open ended with status [1-9][0-9]* for 'file:///usr/share/trelwick/guide/index.html'" "$tmp/program.log" ||
    fail "联机帮助 did not hand the installed guide to xdg-open"
xdotool key Return
wait_gone "$w" || fail "the help message did not close"

# The area-code field finds the national table's places.
click "$code_field"
xdotool key ctrl+a
xdotool type --delay 60 "0991"
xdotool key Tab
sleep 0.5
xdotool key ctrl+a
city=$(copied_text)
echo "$city" | grep -q '乌鲁木齐' || fail "0991 was not looked up as 乌鲁木齐: '$city'"
click "$code_button"
w=$(wait_window '^选择区号$') || fail "the area-code picker did not open"
guide_shot area-codes.png
xdotool key Escape
wait_gone "$w" || fail "the area-code picker did not close"
# The picker cancelled leaves no code; the one typed now is the code the next start shows.
click "$code_field"
xdotool key ctrl+a
xdotool type --delay 60 "010"
xdotool key Tab
sleep 0.5

# 文件(&F) → 退出(&X) ends the installed program as it ends the portable one.
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --clearmodifiers alt+f
sleep 0.4
xdotool key x
for _ in $(seq 1 50); do kill -0 "$prog" 2>/dev/null || break; sleep 0.2; done
kill -0 "$prog" 2>/dev/null && fail "退出 did not end the installed program"
wait "$prog" 2>/dev/null
prog=

# Without a desktop opener (no xdg-open on PATH) 联机帮助 says so in a message of its own (its text, the guide's path,
# is checked by the menu commands' test; the screenshot shows it); Esc closes the about window.
user_path=/usr/lib/trelwick
as_user /usr/bin/trelwick >"$tmp/program.log" 2>&1 &
prog=$!
win=$(wait_window "岚柏铁路电话订票助手 V1.0" 20) || fail "the program did not start again"
sleep 1
# The area code used last is there again.
click "$code_field"
xdotool key ctrl+a
code=$(copied_text)
[ "$code" = "010" ] || fail "the area code used last was not shown at the start: '$code'"
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --clearmodifiers alt+h
sleep 0.4
xdotool key h
w=$(wait_window '^联机帮助$') || fail "联机帮助 without xdg-open showed nothing"
grep -q "opener (xdg-open) for 'file:///usr/share/trelwick/guide/index.html'" "$tmp/program.log" ||
    fail "联机帮助 did not try the installed guide"
guide_shot no-opener.png
xdotool key Return
wait_gone "$w" || fail "the help message did not close"
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --clearmodifiers alt+h
sleep 0.4
xdotool key a
w=$(wait_window '^关于$') || fail "关于 did not open the about window"
sleep 0.3
centred "$w" "$win" || fail "the about window did not open centred over the main window"
guide_shot about.png
xdotool key Escape
wait_gone "$w" || fail "Esc did not close the about window"
# 在线升级 as the main window shows it in an installed program.
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --clearmodifiers alt+h
sleep 0.4
xdotool key u
w=$(wait_window '^在线升级$') || fail "在线升级 showed nothing"
guide_shot update.png
xdotool key Return
wait_gone "$w" || fail "the update note did not close"
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --clearmodifiers alt+f
sleep 0.4
xdotool key x
for _ in $(seq 1 50); do kill -0 "$prog" 2>/dev/null || break; sleep 0.2; done
kill -0 "$prog" 2>/dev/null && fail "退出 did not end the program"
wait "$prog" 2>/dev/null
prog=
user_path=/usr/local/bin:/usr/bin:/bin

# The installed Update replaces nothing: it says the package manager updates the program and ends.
as_user /usr/lib/trelwick/Update >"$tmp/update.log" 2>&1 &
prog=$!
note=
for _ in $(seq 1 50); do
    note=$(xdotool search --onlyvisible --name "^在线升级$" 2>/dev/null | head -n1)
    [ -n "$note" ] && break
    sleep 0.2
done
[ -n "$note" ] || fail "Update did not say how an installed program is updated"
stop_prog
[ "$(md5sum /usr/lib/trelwick/Trelwick)" = "$before" ] || fail "Update changed the installed program"

# Nothing was written beside the installed programs.
extra=$(comm -13 <(dpkg -L trelwick | sort) <(find /usr/lib/trelwick /usr/share/trelwick | sort))
[ -z "$extra" ] || fail "files outside the package's list: $extra"

apt_locked apt-get remove -y -qq trelwick >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log" >&2; fail "apt-get remove"; }
[ ! -e /usr/lib/trelwick ] && [ ! -e /usr/bin/trelwick ] || fail "files left after removal"
# Purged after its removal, as the README says; the users' data stays.
apt_locked apt-get purge -y -qq trelwick >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log" >&2; fail "apt-get purge after remove"; }
state=$(dpkg-query -W -f='${Status}' trelwick 2>/dev/null)
[[ -z $state || $state == *not-installed* ]] || fail "the package is still there after purge: $state"
[ -f "$data/VoiceData/VoiceData.db" ] && [ -f "$config/Trelwick.ini" ] || fail "removing the package lost the user's data"
echo "PASS package"
