#!/usr/bin/env bash
# The UI text generator (tools/GenerateTextIds.cmake): texts pass into the table
# byte for byte, whatever they hold, and every source line that would let an id
# and its name or text disagree stops the build without writing anything.
# Usage: GenerateTextIdsTest.sh <cmake> <generator>
set -u
cmake="$1"
generator="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

generate() {  # source text -> exit status; outputs in $work/out
    rm -rf "$work/out"
    mkdir -p "$work/out"
    printf '%b' "$1" >"$work/source.txt"
    "$cmake" -DSOURCE="$work/source.txt" -DHEADER="$work/out/TextIds.h" -DTABLE="$work/out/en.txt" \
        -P "$generator" >"$work/log" 2>&1
}

fail() {
    echo "FAILED: $1"
    sed 's/^/    /' "$work/log"
    failures=$((failures + 1))
}

# Texts with list separators, brackets, escapes, '=' and a CRLF ending.
if generate '# comment\n\n1554 CopyDialogCaption=Connecting to %s\n7 Odd=a;b [c] \\n \\\\\n8 Eq=a=b\r\n9 Empty=\n'; then
    expected=$'1554=Connecting to %s\n7=a;b [c] \\n \\\\\n8=a=b\n9='
    got=$(grep -v '^#' "$work/out/en.txt")
    [ "$got" == "$expected" ] || { echo "table: got"; echo "$got"; fail "texts pass byte for byte"; }
    for enumerator in 'CopyDialogCaption = 1554,' 'Odd = 7,' 'Eq = 8,' 'Empty = 9,'; do
        grep -qF "    $enumerator" "$work/out/TextIds.h" || fail "header lacks $enumerator"
    done
else
    fail "a valid source is refused"
fi

# source | why it must be refused
while IFS='|' read -r source why; do
    [ -z "$source" ] && continue
    if generate "$source"; then
        fail "accepted: $why"
    elif [ -e "$work/out/TextIds.h" ] || [ -e "$work/out/en.txt" ]; then
        fail "wrote output although refused: $why"
    fi
done <<'CASES'
1000=Lists\n|a line without a name
1000 ViewLists=Lists\n1000 Other=Lists\n|a repeated id
1000 ViewLists=Lists\n1001 ViewLists=Albums\n|a repeated name
1000 9Lists=Lists\n|a name that is no identifier
1000 View Lists=Lists\n|a name with a space
01000 ViewLists=Lists\n|an id with a leading zero
99999999999 Big=x\n|an id beyond 32 bits
ViewLists 1000=Lists\n|name and id swapped
1000 ViewLists\n|no text part
CASES

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "the text generator behaves"
