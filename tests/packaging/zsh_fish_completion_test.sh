#!/usr/bin/env bash
# The zsh and fish completions offer an option's values and the options
# themselves. zsh completes only at an interactive prompt, so it is driven
# through a pseudo-terminal.
#   zsh_fish_completion_test.sh ZSH_FILE FISH_FILE
set -u
zsh_file=$1 fish_file=$2
failures=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch ZDOTDIR=$scratch XDG_CONFIG_HOME=$scratch/.config XDG_DATA_HOME=$scratch/.local/share

# zsh_offers LINE WORD: what the completion lists after LINE and a Tab, read
# until WORD shows or 10 s pass.
zsh_offers() {
    zsh -f -c '
        zmodload zsh/zpty
        zpty z "zsh -f -i"
        zpty -w z "PROMPT=\"> \"; fpath=($1 \$fpath); autoload -Uz compinit; compinit -u -D; echo READY"
        zpty -r z out "*READY*"
        zpty -w -n z "$2"$'"'"'\t'"'"'
        got=""
        for i in {1..40}; do
            sleep 0.25
            while zpty -rt z chunk; do got+=$chunk; done
            [[ $got == *"$3"* ]] && break
        done
        print -r -- "$got"
        zpty -d z' zsh "$(dirname "$zsh_file")" "$1" "$2" 2>&1 | tr -d '\r'
}
# fish_offers LINE WORD: the candidates fish completes LINE with.
fish_offers() {
    fish --no-config -c "source $fish_file; complete -C'$1'" 2>&1 | cut -f1
}
expect() { # expect SHELL LINE WORD...
    local shell=$1 line=$2 got
    shift 2
    got=$("${shell}_offers" "$line" "${@: -1}")
    for word in "$@"; do
        grep -qF -- "$word" <<<"$got" || { echo "$shell after '$line': no $word in: $got"; failures=$((failures + 1)); }
    done
}

if [ "$(basename "$zsh_file")" != _pendrel-export ]; then
    echo "zsh looks functions up by file name: $zsh_file must be _pendrel-export"; exit 1
fi
for shell in zsh fish; do
    if ! command -v $shell >/dev/null; then
        echo "$shell is not installed; its completion is not tried"
        continue
    fi
    expect $shell "pendrel-export --attachments " embed list save
    expect $shell "pendrel-export --items " mail all
    expect $shell "pendrel-export --timezone Europe/Ber" Europe/Berlin
    expect $shell "pendrel-export --embed-o" --embed-original
done
echo "$failures failures"
[ $failures -eq 0 ]
