#!/usr/bin/env bash
# The cost of printing one typical message through the program's browser page,
# next to two stand-alone HTML-to-PDF renderers given the very same page:
# wkhtmltopdf and the Chromium browser's headless printing (both from Debian's
# archive, installed here when missing). Each of those starts afresh for every
# page, as it would for every message; the program keeps one page for a run.
#
#   bench/printout/compare.sh [build folder] [messages]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-"$here/build"}
runs=${2:-10}

missing=()
command -v wkhtmltopdf >/dev/null || missing+=(wkhtmltopdf)
command -v chromium >/dev/null || missing+=(chromium)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

QT_QPA_PLATFORM=offscreen "$build/bench/printout_bench" "$((runs * 4))" "$work" | tee "$work/own.txt"
own=$(sed -n 's/.*per message median \([0-9.]*\) ms.*/\1/p' "$work/own.txt")
page="$work/typical-message.html"

# Median wall time in milliseconds of a command run $runs times.
median_ms() {
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

wk=$(median_ms wkhtmltopdf --quiet --page-size A4 -T 15mm -B 15mm -L 15mm -R 15mm \
  --disable-javascript "$page" "$work/wk.pdf")
cr=$(median_ms chromium --headless --no-sandbox --disable-gpu --no-first-run \
  --disable-background-networking --no-pdf-header-footer --user-data-dir="$work/profile" \
  --print-to-pdf="$work/cr.pdf" "file://$page")

for pdf in wk cr; do
  [ -s "$work/$pdf.pdf" ] || { echo "compare: $pdf wrote no PDF" >&2; exit 1; }
done
awk -v own="$own" -v wk="$wk" -v cr="$cr" 'BEGIN {
  printf "compare: per message: program %.1f ms, wkhtmltopdf %d ms (%.1fx), Chromium headless %d ms (%.1fx)\n",
         own, wk, wk / own, cr, cr / own }'
