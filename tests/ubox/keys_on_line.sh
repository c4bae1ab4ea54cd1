#!/bin/sh
# Sends keys with the plain C client while the library captures the line, then listens to the capture with an
# independent DTMF decoder: the keys must come out exactly, in order.
# Usage: keys_on_line.sh <send_keys program> <keys>
set -eu
program=$1
keys=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
capture="$work/line.wav"

UBOX_SIM_LINE_CAPTURE="$capture" UBOX_SIM_TRAINING=0 "$program" "$keys"

heard=$(multimon-ng -q -a DTMF -t wav "$capture" 2>/dev/null | sed -n 's/^DTMF: \(.\)$/\1/p' | tr -d '\n')
if [ "$heard" != "$keys" ]; then
    echo "sent '$keys', heard '$heard' on the line" >&2
    exit 1
fi
echo "heard '$heard'"
