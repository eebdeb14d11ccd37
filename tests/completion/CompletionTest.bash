#!/usr/bin/env bash
# Sources the bash completion of tesvel-render as bash-completion does, calls its function with
# the words readline would hand it, and checks what it offers.
# Usage: CompletionTest.bash COMPLETION_SCRIPT TESVEL_RENDER
set -u
completion=$1
program=$(realpath "$2")
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# shellcheck source=/dev/null
source "$completion"
registered=$(complete -p tesvel-render 2>&1)
[[ $registered == "complete -F _tesvel_render tesvel-render" ]] || fail "registered as: $registered"
function=${registered#complete -F }
function=${function%% *}

# compopt works only under readline; the options asked for are kept to be checked.
options=''
compopt() { options+="$* "; }

# complete_words WORD... runs the completion with the last word under the cursor and prints what it
# offers, sorted and joined with |.
complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    options=''
    "$function" tesvel-render "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    offered=$( ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd'|')
}

# offers EXPECTED WORD... checks that the completion of the words offers EXPECTED.
offers() {
    local expected=$1
    shift
    complete_words "$@"
    [[ $offered == "$expected" ]] || fail "'$*' offers '$offered', not '$expected'"
}

all='--colours-from=|--compression=|--count=|--format=|--help|--output=|--preset=|--print-colours'
all+='|--seed=|--size='
all+='|--threads=|--tileable|--version|-h|-o|-s|-t'
offers "$all" tesvel-render -
offers '--preset=|--print-colours' tesvel-render --pr
[[ $options == '' ]] || fail "several options, yet asked for: $options"
offers '--preset=' tesvel-render --pre
[[ $options == *'-o nospace'* ]] || fail "'--preset=' is followed by a space"
offers '--tileable' tesvel-render --ti
[[ $options == '' ]] || fail "'--tileable' is not followed by a space"

offers 'random4|random9|randomwp' tesvel-render --preset ''
offers 'random4|random9|randomwp' tesvel-render --preset =
offers 'bmp|png' tesvel-render -t --format ''
offers 'png' tesvel-render --format = p
offers 'fast|small' tesvel-render --compression ''
offers 'small' tesvel-render --compression = s
offers 'png' tesvel-render --format P
offers '' tesvel-render -s ''
offers '' tesvel-render --count ''

# A long option abbreviated, as the program takes it, has its values completed; an abbreviation
# that begins several options names none.
offers 'random4|random9|randomwp' tesvel-render --pre rand
offers 'randomwp' tesvel-render --pres = randomw
offers '--pre=random9' tesvel-render --pre=random9
offers 'small' tesvel-render --com s
offers 'png' tesvel-render --f P
offers '' tesvel-render --pr ''
offers '' tesvel-render --cou ''
offers '--count=' tesvel-render --cou
offers '' tesvel-render --threads = -
offers '' tesvel-render -s -
offers '' tesvel-render ff0000 ''
offers '' tesvel-render -- -

files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
cd "$files" || exit 1
touch 'a b.png' c.bmp
mkdir dir
offers 'a b.png|c.bmp|dir' tesvel-render -o ''
[[ $options == *'-o filenames'* ]] || fail "file names are not quoted as file names"
offers 'c.bmp' tesvel-render --preset random4 --output = c
offers 'dir' tesvel-render -o d
offers 'c.bmp' tesvel-render --out c
# Only PNGs keep their colours; folders lead to them.
touch D.PNG
offers 'D.PNG|a b.png|dir' tesvel-render --colours-from ''
[[ $options == *'-o filenames'* ]] || fail "PNG names are not quoted as file names"
offers 'D.PNG' tesvel-render --colours = D
offers 'a b.png' tesvel-render --col a
offers '--colours-from=a b.png' tesvel-render --colours-from=a
rm D.PNG

# Where = is taken out of COMP_WORDBREAKS, the option and its value arrive as one word.
offers '--format=bmp' tesvel-render --format=b
offers '--output=a b.png' tesvel-render --output=a

# Every option the program's own help names is offered.
complete_words tesvel-render -
help=$("$program" --help) || fail "$program --help failed"
[[ $help == *--help* ]] || fail "$program --help names no options"
while read -r option; do
    [[ "|$offered|" == *"|$option|"* || "|$offered|" == *"|$option=|"* ]] ||
        fail "$option from --help is not offered"
done < <(grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' <<<"$help" | sed 's/^[ ,]*//' | sort -u)

((failures == 0)) || exit 1
echo "all completions as expected"
