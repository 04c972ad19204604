#!/usr/bin/env bash
# check-bash-completion.sh COMPLETION_DIR PROGRAM_DIR
# The bash completion of each program, as the package installs it, driven as
# bash drives it (COMP_LINE and COMP_POINT): it is registered for its
# command, offers exactly the options the program's --help lists, every
# fault item the program's --simulate takes (each written with '=' exactly
# when the program wants a value for it), file names after --log, and
# nothing where a number or a serial number goes.
set -euo pipefail
completions=$1
programs=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "check-bash-completion: $*" >&2
    failures=$((failures + 1))
}

# Outside a completion bash refuses compopt; what the script asks of it is
# recorded instead.
compopt() { options="$options $*"; }

# complete PROGRAM LINE: COMPREPLY for the line with the cursor at its end,
# one a line, sorted.
complete_line() {
    local function=$1
    COMP_LINE=$2
    COMP_POINT=${#COMP_LINE}
    options=
    "$function"
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort
}

# expect PROGRAM LINE EXPECTED...: the replies are exactly EXPECTED.
expect() {
    local function=$1 line=$2
    shift 2
    local got expected
    # Not in a subshell: what it asked of compopt stays.
    complete_line "$function" "$line" >"$work/replies"
    got=$(cat "$work/replies")
    expected=$(printf '%s\n' "$@" | sed '/^$/d' | sort)
    [ "$got" = "$expected" ] || fail "'$line': expected [$(echo $expected)], got [$(echo $got)]"
}

for program in tessaly-os-update tessaly-os-update-cli; do
    # shellcheck source=/dev/null
    source "$completions/$program"
    function=_${program//-/_}
    complete -p "$program" | grep -qx "complete -F $function $program" ||
        fail "$program: not registered: $(complete -p "$program" 2>&1)"

    # The options: those --help lists, short and long; the terminal's own
    # program implies --cli.
    implied=
    [ "$program" = tessaly-os-update-cli ] && implied=--cli
    "$programs/$program" --help | sed -n '/^Options:$/,/^$/p' | grep -oE -- '(^| )--?[a-zA-Z][a-z-]*' |
        tr -d ' ' | grep -vx -- "${implied:-^}" | sort -u >"$work/help"
    complete_line "$function" "$program " | sed 's/=$//' | sort -u >"$work/offered"
    diff -u "$work/help" "$work/offered" >"$work/diff" || fail "$program: options offered are not --help's: $(cat "$work/diff")"
    expect "$function" "$program --re" --reboot-wait --reinstall
    expect "$function" "$program -q --al" --all --allow-older
    expect "$function" "$program --wait " ""
    expect "$function" "$program --serial T" ""

    # The fault items: each as the program's own parser takes it. Given
    # twice without a value, a known item is refused for wanting a value or
    # for being given twice, an unknown one for being unknown.
    complete_line "$function" "$program --simulate=" >"$work/faults"
    [ "$(wc -l <"$work/faults")" -gt 20 ] || fail "$program: fault items offered: $(cat "$work/faults")"
    [[ $options == *nospace* ]] || fail "$program: a space follows a fault item"
    while read -r offered; do
        item=${offered%=}
        said=$("$programs/tessaly-os-update-cli" --list "--simulate=$item,$item" 2>&1 >/dev/null || true)
        case $said in
        *"needs a value"*) [ "$offered" = "$item=" ] || fail "$item needs a value, offered as '$offered'" ;;
        *"given twice"*) [ "$offered" = "$item" ] || fail "$item takes no value, offered as '$offered'" ;;
        *) fail "--simulate does not take the offered $offered: $said" ;;
        esac
    done <"$work/faults"
    expect "$function" "$program --simulate=stay-in-os,er" stay-in-os,erase-ms= stay-in-os,erase-nak=
    # bash replaces only what follows the word's last '=' or ':'.
    expect "$function" "$program --simulate=erase-nak=3,un" 3,unplug=
    expect "$function" "$program --simulate=erase-nak=3" ""

    # File names after --log, in both forms.
    touch "$work/session-a.log" "$work/session-b.log"
    expect "$function" "$program --log $work/session-" "$work/session-a.log" "$work/session-b.log"
    [[ $options == *filenames* ]] || fail "$program: the log's name is not completed as a file name"
    expect "$function" "$program --cli --log=$work/session-a" "$work/session-a.log"
done

# The terminal's own program implies --cli and offers it no more.
source "$completions/tessaly-os-update-cli"
expect _tessaly_os_update_cli "tessaly-os-update-cli --cl" ""
expect _tessaly_os_update "tessaly-os-update --cl" --cli

[ "$failures" -eq 0 ] || exit 1
echo "check-bash-completion: both programs' completions passed"
