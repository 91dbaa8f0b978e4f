#!/usr/bin/env bash
# Runs a command while every core is busy with other work, as on a shared
# machine: one endless loop a core (or BUSY_HOGS of them) at normal priority,
# ended with the command. Its exit status is the command's.
#   scripts/busy.sh bash scripts/test.sh -L e2e
#   BUSY_HOGS=16 scripts/busy.sh ...
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: scripts/busy.sh command [arguments]" >&2; exit 2; }
hogs=${BUSY_HOGS:-$(nproc)}
pids=()
stop() { [ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null || true; }
trap stop EXIT
for _ in $(seq "$hogs"); do
  sh -c 'while :; do :; done' &
  pids+=($!)
done
echo "busy.sh: $hogs busy loops running beside: $*" >&2
status=0
"$@" || status=$?
exit "$status"
