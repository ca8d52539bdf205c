#!/usr/bin/env bash
# The manual pages render without a warning and list exactly the options --help lists.
set -euo pipefail
command=$1 pages=$2
fail=0

# Options of an OPTIONS section: the tags after .TP, with troff's \- read as -.
page_options() {
    sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$1" | awk 'prev == ".TP" { print } { prev = $0 }' |
        sed 's/\\-/-/g' | grep -oE -- '--[a-z][a-z0-9-]*' | grep -vx -- '--help' | sort -u
}
help_options() {
    "$command" "$@" --help | sed -nE 's/^ {1,4}(-[a-zA-Z], )?(--[a-z][a-z0-9-]*).*/\2/p' |
        grep -vx -- '--help' | sort -u
}

check() {  # check PAGE [SUBCOMMAND]
    local page=$pages/$1; shift
    local warnings
    warnings=$(groff -ww -z -man "$page" 2>&1) || true
    if [ -n "$warnings" ]; then echo "$page: groff says: $warnings"; fail=1; fi
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || true
    if [ -n "$warnings" ]; then echo "$page: man says: $warnings"; fail=1; fi
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" "SEE ALSO"; do
        grep -qx "\.SH \"*$section\"*" "$page" || { echo "$page: no $section section"; fail=1; }
    done
    local difference
    difference=$(diff <(help_options "$@") <(page_options "$page")) || {
        echo "$page: options differ from --help (< only in --help, > only in the page):"
        echo "$difference"; fail=1; }
}

check qorvane-profile.1
check qorvane-profile-compare.1 compare
check qorvane-profile-table.1 table
exit $fail
