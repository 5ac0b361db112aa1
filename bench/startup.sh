#!/usr/bin/env bash
# Time from process start to a shown main window, with the splash turned off:
# the median of several runs, each in a fresh private HOME.
set -euo pipefail
build=${1:-"$(cd "$(dirname "$0")/.." && pwd)/build"}
probe="$build/bin/startup_probe"
runs=${RUNS:-11}

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.config/Tarnwick" "$home/runtime"
chmod 700 "$home/runtime"
printf '[Pendrel]\nShowAgain=1\n' > "$home/.config/Tarnwick/Pendrel.ini"

times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/runtime" \
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$probe"
  end=$(date +%s%N)
  times+=($(( (end - start) / 1000000 )))
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
echo "start-up to shown main window (splash off): median ${median} ms over ${runs} runs (goal < 500 ms)"
echo "all runs (ms): ${times[*]}"
