#!/usr/bin/env bash
# Every long option that "pendrel-export --help" prints is described in the
# manual page and offered by each shell's completion.
#   options_documented.sh PROGRAM MANPAGE BASH ZSH FISH
set -uo pipefail
program=$1 man=$2 bash_file=$3 zsh_file=$4 fish_file=$5

# The program runs with a home of its own, never the user's.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
help=$(HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config" XDG_DATA_HOME="$scratch/.local/share" \
    XDG_CACHE_HOME="$scratch/.cache" XDG_RUNTIME_DIR="$scratch" QT_QPA_PLATFORM=offscreen \
    "$program" --help) || { echo "$program --help failed"; exit 1; }
mapfile -t options < <(grep -oE -- '--[a-z][a-z-]*[a-z]' <<<"$help" | sort -u)
if [ ${#options[@]} -lt 10 ]; then
    echo "only ${#options[@]} options found in --help:"; echo "$help"; exit 1
fi

# roff writes a hyphen as \-.
man_text=$(sed 's/\\-/-/g' "$man")
missing=0
lacks() { echo "$1 lacks $2"; missing=$((missing + 1)); }
for option in "${options[@]}"; do
    name=${option#--}
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$man_text" || lacks "$man" "$option"
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" "$bash_file" || lacks "$bash_file" "$option"
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" "$zsh_file" || lacks "$zsh_file" "$option"
    grep -qE -- "-l $name( |$)" "$fish_file" || lacks "$fish_file" "$option"
done
echo "${#options[@]} options checked, $missing missing"
[ $missing -eq 0 ]
