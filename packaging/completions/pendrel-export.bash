# bash completion for pendrel-export                       -*- shell-script -*-

# The zone names the system knows, as "Area/City" (and UTC, GMT, ...).
_pendrel_export_zones()
{
    local zi=/usr/share/zoneinfo/tzdata.zi
    if [[ -r $zi ]]; then
        awk '$1 == "Z" { print $2 } $1 == "L" { print $3 }' "$zi"
    elif [[ -d /usr/share/zoneinfo ]]; then
        (cd /usr/share/zoneinfo && find . -type f -name '[A-Z]*' ! -name '*.tab' \
            ! -path './posix/*' ! -path './right/*' | sed 's|^\./||')
    fi
}

_pendrel_export()
{
    local cur prev words cword split
    _init_completion -s -n : || return

    case $prev in
        -o | --output)
            _filedir -d
            return
            ;;
        --attachments)
            COMPREPLY=($(compgen -W 'list embed save append documents' -- "$cur"))
            return
            ;;
        --items)
            COMPREPLY=($(compgen -W 'mail all' -- "$cur"))
            return
            ;;
        --paper)
            COMPREPLY=($(compgen -W 'a4 letter legal' -- "$cur"))
            return
            ;;
        --timezone)
            COMPREPLY=($(compgen -W 'local utc $(_pendrel_export_zones)' -- "$cur"))
            __ltrim_colon_completions "$cur"
            return
            ;;
        --report)
            _filedir
            return
            ;;
        --load-file | --count-pages | --counted-pages)
            _filedir -d
            return
            ;;
        --name)
            COMPREPLY=($(compgen -W 'subject bates' -- "$cur"))
            return
            ;;
        -j | --jobs | --bates | --folder | --since | --until | --find | --shard | --custodian)
            return
            ;;
    esac

    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--output --tree --resume --overwrite --attachments
            --embed-original --items --timezone --paper --page-numbers --pdfa --bates --name
            --load-file --custodian --folder
            --since --until --find --dedup --shard --count-pages --counted-pages --jobs --quiet --progress --report
            --merge-reports --help --version -o -j -q -h' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi

    # Sources: mail stores, message files and folders of mail.
    _filedir
} &&
    complete -F _pendrel_export pendrel-export

# ex: filetype=sh
