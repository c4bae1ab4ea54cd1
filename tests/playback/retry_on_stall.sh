#!/usr/bin/env bash
# Runs a test program that drives the platform's media pipeline. A pipeline that stalls inside the multimedia stack
# (seen once in hundreds of runs, never reproduced) is given one more attempt; a failing check is never retried.
set -u
for attempt in 1 2; do
    timeout --kill-after=5 50 "$@"
    rc=$?
    [ "$rc" -ne 124 ] && [ "$rc" -ne 137 ] && exit "$rc"
    echo "media pipeline stalled (attempt $attempt)" >&2
done
exit 1
