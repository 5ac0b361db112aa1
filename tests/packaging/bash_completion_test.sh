#!/usr/bin/env bash
# The bash completion offers an option's values and the options themselves.
#   bash_completion_test.sh COMPLETION_FILE
set -u
export LC_ALL=C
source /usr/share/bash-completion/bash_completion || exit 1
source "$1" || exit 1

failures=0
# complete WORD... : what pressing Tab after the words offers (the last word is
# the one being completed).
complete_words() {
    COMP_WORDS=(pendrel-export "$@")
    COMP_CWORD=$#
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _pendrel_export pendrel-export "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
expect() {
    local got
    got=$(complete_words "${@:2}")
    if [[ $got != "$1" ]]; then
        echo "after '${*:2}': expected '$1', got '$got'"
        failures=$((failures + 1))
    fi
}
expect "append documents embed list save " --attachments ""
expect "save " --attachments s
expect "all mail " archive.pst --items ""
expect "local " --timezone lo
expect "--attachments " --att
expect "--shard --since " --s
expect "" --jobs ""
# Zone names come from the system's list.
zones=$(complete_words --timezone Europe/Be)
[[ " $zones " == *" Europe/Berlin "* ]] || { echo "no Europe/Berlin in '$zones'"; failures=$((failures + 1)); }
echo "$failures failures"
[ $failures -eq 0 ]
