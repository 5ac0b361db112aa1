#!/usr/bin/env bash
# The installed descriptions pass the checks desktops and Debian apply to them:
# the desktop entry, the AppStream data, the manual pages (no roff warnings) and
# the completions (they parse; zsh and fish only where installed).
#   files_valid.sh DESKTOP METAINFO MANPAGE... -- BASH ZSH FISH
set -uo pipefail
desktop=$1 metainfo=$2
shift 2
pages=()
while [ "$1" != -- ]; do pages+=("$1"); shift; done
shift
bash_file=$1 zsh_file=$2 fish_file=$3

failures=0
check() {
    local what=$1 out
    shift
    if ! out=$("$@" 2>&1); then
        echo "$what: $out"
        failures=$((failures + 1))
    fi
}
check "$desktop" desktop-file-validate "$desktop"
check "$metainfo" appstreamcli validate --no-net "$metainfo"
for page in "${pages[@]}"; do
    # man prints its warnings and still succeeds: any output is a fault.
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "$page: $warnings"; failures=$((failures + 1)); }
done
check "$bash_file" bash -n "$bash_file"
if command -v zsh >/dev/null; then check "$zsh_file" zsh -n "$zsh_file"; fi
if command -v fish >/dev/null; then check "$fish_file" fish -n "$fish_file"; fi
echo "$failures failures"
[ $failures -eq 0 ]
