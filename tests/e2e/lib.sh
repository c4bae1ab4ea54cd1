# Shared steps of the end-to-end tests: a private X server, a copy of the program folder, waiting for windows.
# Source it; call e2e_setup <build/app> first. Everything is cleaned up on exit.
# E2E_WM=openbox runs a window manager on the private X server (bare Xvfb otherwise), as on an operator's desktop.

# e2e_setup <program folder> [screen geometry, default 1280x800]
e2e_setup() {
    E2E_TMP=$(mktemp -d)
    trap e2e_cleanup EXIT
    cp -a "$1"/. "$E2E_TMP/app"
    E2E_APP="$E2E_TMP/app"
    exec 5>"$E2E_TMP/display"
    Xvfb -displayfd 5 -screen 0 "${2:-1280x800}x24" -nolisten tcp >"$E2E_TMP/xvfb.log" 2>&1 &
    E2E_XVFB=$!
    # A loaded machine (other tests, a large screen) may take some seconds; the server is used once it answers.
    local answered=
    for _ in $(seq 1 300); do
        if [ -s "$E2E_TMP/display" ]; then
            export DISPLAY=":$(head -n1 "$E2E_TMP/display")"
            xprop -root >/dev/null 2>&1 && answered=1 && break
        fi
        kill -0 "$E2E_XVFB" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$answered" ]; then
        echo "Xvfb did not start" >&2
        cat "$E2E_TMP/xvfb.log" >&2
        exit 1
    fi
    export QT_QPA_PLATFORM=xcb
    # The desktop's keyring stays out of the test: passwords go where they go without one.
    unset DBUS_SESSION_BUS_ADDRESS
    case "${E2E_WM:-}" in
    "") ;;
    openbox) e2e_start_openbox ;;
    *) echo "unknown window manager E2E_WM=$E2E_WM" >&2; exit 1 ;;
    esac
}

# Starts openbox with its stock settings (none of the user's) and waits until it manages the screen.
# Now and then openbox cannot open a display the X server has just answered on: it ends at once and is started again
# (three tries).
e2e_start_openbox() {
    mkdir -p "$E2E_TMP/xdg"
    local try
    for try in 1 2 3; do
        XDG_CONFIG_HOME="$E2E_TMP/xdg" openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
        E2E_WM_PID=$!
        for _ in $(seq 1 300); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
            kill -0 "$E2E_WM_PID" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$E2E_WM_PID" 2>/dev/null && break # alive but not managing the screen after 30 s: no retry
        sed "s/^/openbox (try $try): /" "$E2E_TMP/openbox.log" >&2
        sleep 0.5
    done
    echo "openbox did not start" >&2
    cat "$E2E_TMP/openbox.log" >&2
    exit 1
}

e2e_cleanup() {
    [ -n "${E2E_PID:-}" ] && kill "$E2E_PID" 2>/dev/null
    [ -n "${E2E_WM_PID:-}" ] && kill "$E2E_WM_PID" 2>/dev/null
    [ -n "${E2E_XVFB:-}" ] && kill "$E2E_XVFB" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$E2E_TMP"
}

# e2e_start [args...]: starts the copied program from another working folder.
e2e_start() {
    (cd / && exec "$E2E_APP/Trelwick" "$@") >"$E2E_TMP/program.log" 2>&1 &
    E2E_PID=$!
}

# e2e_wait_window <name pattern> [seconds]: prints the window id once a visible window with that name exists.
e2e_wait_window() {
    local id
    for _ in $(seq 1 $((${2:-15} * 5))); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    echo "no window named '$1'" >&2
    return 1
}

# e2e_wait_exit [seconds]: waits for the program to end by itself, with exit status 0.
e2e_wait_exit() {
    local rc
    for _ in $(seq 1 $((${1:-10} * 5))); do
        if ! kill -0 "$E2E_PID" 2>/dev/null; then
            wait "$E2E_PID" 2>/dev/null
            rc=$?
            E2E_PID=
            [ "$rc" -eq 0 ] && return 0
            echo "program ended with status $rc" >&2
            return 1
        fi
        sleep 0.2
    done
    echo "program did not end" >&2
    return 1
}

e2e_fail() {
    echo "FAIL: $*" >&2
    [ -f "$E2E_TMP/program.log" ] && sed 's/^/  program: /' "$E2E_TMP/program.log" >&2
    exit 1
}

# click <x> <y> [seconds to wait after]: counted from the top left corner of the window $win when the script has set
# it (so clicks hold with or without a window manager's title bar), else of the screen.
click() { xdotool mousemove ${win:+--window "$win"} "$1" "$2" click 1; sleep "${3:-0.4}"; }

# e2e_until <seconds> <command...>: true once the command succeeds, tried every 0.2 s for at most that long.
e2e_until() {
    local seconds=$1
    shift
    for _ in $(seq 1 $((seconds * 5))); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}

# e2e_wait_dialog_over <window> [seconds, default 15]: waits until the keyboard focus has left that window for another
# one, as when a dialog without a title of its own (a file dialog) has opened over it.
e2e_wait_dialog_over() {
    focus_left() { local f; f=$(xdotool getwindowfocus 2>/dev/null) && [ -n "$f" ] && [ "$f" != "$1" ]; }
    e2e_until "${2:-15}" focus_left "$1" || { echo "no dialog opened over window $1" >&2; return 1; }
}

# wait_for_file <path> <seconds>
wait_for_file() {
    for _ in $(seq 1 $(($2 * 5))); do
        [ -e "$1" ] && return 0
        sleep 0.2
    done
    return 1
}

# The booking screen's steps shared by the booking tests (positions in the main window $win, demo data).
# e2e_open_line_and_tick: opens the box and ticks 张伟 and 王芳.
e2e_open_line_and_tick() {
    click 1085 68 1.5                    # 打开语音盒通讯
    xdotool key Return; sleep 0.5        # 成功打开语音盒通讯.
    click 11 115; click 11 133           # tick 张伟 and 王芳
}

# e2e_dial_and_key_trip: dials the booking line, keys the trip, then starts the ID numbers' batch.
# E2E_ANSWER_WAIT and E2E_TRIP_PAUSE (seconds, default 4 and 3) give a menu that speaks longer its time;
# E2E_COUNT_PAUSE (default E2E_TRIP_PAUSE) is the pause between the count and the batch.
e2e_dial_and_key_trip() {
    click 1297 100 "${E2E_ANSWER_WAIT:-4}" # 直拨95105105
    local pause
    for button in "1127 267" "1263 267" "1127 293" "1263 293" "1263 319"; do   # 车次 日期 乘车站 到达站 乘客数量
        pause=${E2E_TRIP_PAUSE:-3}
        [ "$button" = "1263 319" ] && pause=${E2E_COUNT_PAUSE:-$pause}
        click $button
        click 1313 215 "$pause"          # 拨出
    done
    click 1063 346                       # 身份证号批量直拨
}

# e2e_pg_serve <pg-serve>: starts a test office server (127.0.0.1 and a socket in a temporary folder) held by this
# script: it takes pg-serve's commands on descriptor 7 and stops when the script closes it (e2e_pg_stop). Sets port,
# socket and database; sql <statements> runs them as the superuser.
e2e_pg_serve() {
    mkfifo "$E2E_TMP/pg.in"
    "$1" "$E2E_TMP/pg.info" <"$E2E_TMP/pg.in" >"$E2E_TMP/pg.log" 2>&1 &
    PG_PID=$!
    exec 7>"$E2E_TMP/pg.in"
    wait_for_file "$E2E_TMP/pg.info" 90 || { cat "$E2E_TMP/pg.log" >&2; e2e_fail "the test server did not start"; }
    read -r port socket database <"$E2E_TMP/pg.info"
}
sql() { psql -X -q -A -t -v ON_ERROR_STOP=1 -h "$socket" -p "$port" -U postgres -d "$database" -c "$1"; }

# e2e_pg_stop: the end of its input stops the server; it is waited for a bounded time.
e2e_pg_stop() {
    exec 7>&-
    [ -n "${PG_PID:-}" ] && for _ in $(seq 1 150); do kill -0 "$PG_PID" 2>/dev/null || break; sleep 0.2; done
}

# e2e_paste <text>: puts text into the field that has the focus through the clipboard. xdotool types characters that
# are on no key by remapping a key for each, and under load the first of them can be lost (a Chinese folder name).
e2e_paste() {
    printf '%s' "$1" | xclip -selection clipboard >/dev/null 2>&1 # it stays to serve the text: not on our pipe
    sleep 0.2
    xdotool key --clearmodifiers ctrl+v
}

# e2e_quit_during_call [seconds]: 退出 from the file menu; while a call still runs the program asks first (提示) and
# is told Yes. True once the program has ended by itself with status 0.
e2e_quit_during_call() {
    xdotool key --clearmodifiers alt+f; sleep 0.4; xdotool key x
    if e2e_wait_window "^提示$" 3 >/dev/null 2>&1; then
        xdotool key Return
    fi
    e2e_wait_exit "${1:-15}"
}

# e2e_press_preview <import preview window> ok|cancel: clicks 确定 or 取消, which the preview lays out at its bottom
# right corner.
e2e_press_preview() {
    local WIDTH HEIGHT X Y SCREEN WINDOW x
    eval "$(xdotool getwindowgeometry --shell "$1")"
    case "$2" in
    cancel) x=$((WIDTH - 55)) ;;
    *) x=$((WIDTH - 145)) ;;
    esac
    xdotool mousemove --window "$1" "$x" $((HEIGHT - 24)) click 1
    sleep 0.5
}
