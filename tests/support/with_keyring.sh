#!/usr/bin/env bash
# with_keyring.sh <program> [args...]: runs the program in a session bus of its own with a real Secret Service keyring
# (gnome-keyring) in a private home, unlocked, as on an operator's desktop. Fails when the tools are not installed.
set -euo pipefail
for tool in dbus-run-session gnome-keyring-daemon secret-tool; do
    command -v "$tool" >/dev/null || { echo "with_keyring.sh: $tool is not installed (tools/install-deps)" >&2; exit 1; }
done
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY
# The test itself asks the keyring; the daemon started here ends with the session bus.
exec dbus-run-session -- bash -c '
    echo -n "keyring-test-login" | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
    TRELWICK_TEST_KEYRING=1 exec "$@"' with_keyring "$@"
