#!/usr/bin/env bash
# Drives the bash completion of qorvane-profile in a fresh bash, as a user's shell loads it, and
# checks what it offers against the command's own --help and --list-profiles.
set -euo pipefail
command=$1 completion=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -sf "$command" "$work/qorvane-profile"

# Each line: the words typed (the last is the one completed), then what must be offered.
offered() {
    env -i HOME="$work" PATH="$work:/usr/bin:/bin" bash --norc --noprofile -c '
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(( $# - 1 ))
        complete -p qorvane-profile >/dev/null
        _qorvane_profile
        printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}
fail=0
expect() {  # expect WORD... -- OFFER...
    local words=() wanted=()
    while [ "$1" != -- ]; do words+=("$1"); shift; done; shift
    wanted=("$@")
    local got; got=$(offered "${words[@]}")
    for w in "${wanted[@]}"; do
        if ! grep -qxF -- "$w" <<<"$got"; then
            echo "completing [${words[*]}]: '$w' not offered; got: $(tr '\n' ' ' <<<"$got")"; fail=1
        fi
    done
}
absent() {  # absent WORD... -- NOT...
    local words=()
    while [ "$1" != -- ]; do words+=("$1"); shift; done; shift
    local got; got=$(offered "${words[@]}")
    for w in "$@"; do
        if grep -qxF -- "$w" <<<"$got"; then echo "completing [${words[*]}]: '$w' offered"; fail=1; fi
    done
}

# Every option of --help, and the subcommands.
mapfile -t options < <("$command" --help | sed -nE 's/^ {1,4}(-[a-zA-Z], )?(--[a-z][a-z0-9-]*).*/\2/p' | sort -u)
[ "${#options[@]}" -gt 10 ] || { echo "too few options read from --help: ${options[*]}"; exit 1; }
expect qorvane-profile - -- "${options[@]}"
expect qorvane-profile --pro -- --profile
expect qorvane-profile co -- compare
# The built-in profiles, and those of a configuration given on the line.
mapfile -t profiles < <("$command" --list-profiles | grep -E '^[^ ]')
expect qorvane-profile --profile "" -- "${profiles[@]}"
cat >"$work/c.xml" <<'XML'
<Configuration><Profile Name="Lab"><Group Type="System"><Tests><Test Name="NumProcessors"/></Tests></Group></Profile></Configuration>
XML
expect qorvane-profile "$work/c.xml" --profile "" -- Lab
absent qorvane-profile "$work/c.xml" --profile "" -- Default
# A subcommand's own options.
expect qorvane-profile compare a.json b.json --fail -- --fail-if-slower
absent qorvane-profile compare a.json b.json --rep -- --repeat
expect qorvane-profile ta -- table
expect qorvane-profile table lab/ --or -- --order
expect qorvane-profile table lab/ --order "" -- level
# Files after an output option.
touch "$work/saved-report.xml"
expect qorvane-profile --from "$work/saved" -- "$work/saved-report.xml"
exit $fail
