#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The shell completions of t3decrypt-cli: the bash one loads cleanly, completes commands,
# options and files by kind, and offers exactly the long options the tool's --help lists for
# each command; fish's does the same where fish is installed; zsh's parses where zsh is.
# Usage: completions-test.sh T3DECRYPT_CLI COMPLETIONS_DIR
set -euo pipefail
cli=$1
completions=$2
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
# expect WHAT GOT WANTED: both are sorted lists, one item a line.
expect() {
  [ "$2" = "$3" ] || fail "$1: got [$(tr '\n' ' ' <<<"$2")], wanted [$(tr '\n' ' ' <<<"$3")]"
}
contains() { grep -qxF -- "$2" <<<"$1"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files=$work/files
mkdir "$work/home" "$files" "$files/sub"
touch "$files/"{box.tmr,OLD.TMR,part.P01,armor.asc,notes.txt,ring.tpk,tamrel.ini,message.sig}

# Loading under strict options prints nothing and fails nothing.
bash_completion=$completions/t3decrypt-cli.bash
if ! errors=$(bash --norc --noprofile -c 'set -euo pipefail; source "$1"; complete -p t3decrypt-cli' \
  _ "$bash_completion" 2>&1 >/dev/null); then
  fail "sourcing $bash_completion failed: $errors"
fi
[ -z "$errors" ] || fail "sourcing $bash_completion printed: $errors"

# complete_bash WORD...: what the completion offers for the last word, one a line, sorted.
# compopt only works inside a completion that bash itself started, so it is a no-op here.
complete_bash() {
  bash --norc --noprofile -c '
    set -euo pipefail
    source "$1"
    shift
    compopt() { :; }
    COMP_WORDS=(t3decrypt-cli "$@")
    COMP_CWORD=$#
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    _t3decrypt_cli t3decrypt-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    for word in "${COMPREPLY[@]}"; do echo "$word"; done' _ "$bash_completion" "$@" | LC_ALL=C sort
}
# The same through fish's own engine, in a home of its own; directories lose their "/".
fish_completion=$completions/t3decrypt-cli.fish
complete_fish() {
  local line="t3decrypt-cli $*"
  # shellcheck disable=SC2016 # $argv is fish's
  HOME=$work/home XDG_CONFIG_HOME=$work/home XDG_DATA_HOME=$work/home \
    fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$fish_completion" "$line" |
    cut -f1 | sed 's|/$||' | LC_ALL=C sort
}

# What the tool itself says: its commands, each command's long options and those of them that
# take a value (the global ones are taken after a command too).
subcommands() {
  "$cli" "$@" --help | awk '/^Subcommands:/ { on = 1; next } on && !NF { on = 0 } on { print $1 }' | LC_ALL=C sort
}
long_options() { { "$cli" --help && "$cli" "$@" --help; } | grep -oE -- '--[a-z][a-z-]*' | LC_ALL=C sort -u; }
valued_options() {
  { "$cli" --help && "$cli" "$@" --help; } | sed -nE 's/^ +(-[a-zA-Z],)?(--[a-z-]+) [^ ].*/\2/p'
}
commands=$(subcommands)
expect "the tool's commands" "$commands" "$(printf '%s\n' decrypt keys list mount scan test verify)"
command_paths=()
for command in $commands; do
  command_paths+=("$command")
  for sub in $(subcommands "$command"); do command_paths+=("$command $sub"); done
done

cd "$files"
containers=$(printf '%s\n' OLD.TMR armor.asc box.tmr part.P01 sub)
# check_shell bash|fish: the questions both shells answer alike.
check_shell() {
  local shell=$1 path option first valued
  local complete=complete_$shell
  expect "$shell: t3decrypt-cli <TAB>" "$($complete '')" "$commands"
  expect "$shell: t3decrypt-cli keys <TAB>" "$($complete keys '')" "$(subcommands keys)"
  for path in "${command_paths[@]}"; do
    # shellcheck disable=SC2086 # "keys export" is two words
    expect "$shell: t3decrypt-cli $path --<TAB>" "$($complete $path --)" "$(long_options $path)"
    # An option, and its value if it takes one, leave the first operand to come.
    # shellcheck disable=SC2086
    first=$($complete $path '')
    [ -n "$first" ] || fail "$shell: t3decrypt-cli $path <TAB> offers nothing"
    # shellcheck disable=SC2086
    valued=$(valued_options $path)
    # shellcheck disable=SC2086
    for option in $(long_options $path); do
      case $option in --help | --version) continue ;; esac
      if contains "$valued" "$option"; then
        expect "$shell: $path $option VALUE <TAB>" "$($complete $path "$option" value '')" "$first"
      else
        expect "$shell: $path $option <TAB>" "$($complete $path "$option" '')" "$first"
      fi
    done
  done

  local options
  options=$($complete decrypt --)
  contains "$options" --stdout || fail "$shell: decrypt --<TAB> lacks --stdout"
  contains "$options" --password-fd || fail "$shell: decrypt --<TAB> lacks --password-fd"
  expect "$shell: test <container>" "$($complete test '')" "$containers"
  expect "$shell: test <container> after global options, values and --" \
    "$($complete -q --settings tamrel.ini test --password-file pw --key=-0000A11C -- '')" "$containers"
  expect "$shell: test - <TAB>" "$($complete test - '')" ""
  expect "$shell: decrypt <container>" "$($complete decrypt b)" box.tmr
  expect "$shell: decrypt CONTAINER <name>" "$($complete decrypt box.tmr '')" ""
  expect "$shell: decrypt -o <directory>" "$($complete decrypt box.tmr -o '')" sub
  expect "$shell: --settings <file>" "$($complete --settings '')" "$(printf '%s\n' sub tamrel.ini)"
  expect "$shell: --overwrite <mode>" "$($complete decrypt --overwrite '')" "$(printf '%s\n' all ask none)"
  expect "$shell: verify --document <file>" "$($complete verify --document r)" ring.tpk
  expect "$shell: verify <signature>" "$($complete verify '')" "$(printf '%s\n' armor.asc message.sig notes.txt sub)"
  expect "$shell: keys list <ring>" "$($complete keys list '')" "$(printf '%s\n' ring.tpk sub)"
  expect "$shell: keys import RING <file>" "$($complete keys import ring.tpk n)" notes.txt
  expect "$shell: keys export -o <file>" "$($complete keys export ring.tpk -o n)" notes.txt
}

check_shell bash
# bash hands "--option=value" over as three words: --option, = and the value.
expect "bash: --settings=<file>" "$(complete_bash --settings = '')" "$(printf '%s\n' sub tamrel.ini)"
expect "bash: --settings=<TAB>" "$(complete_bash --settings =)" "$(printf '%s\n' sub tamrel.ini)"
expect "bash: test --key=ID <container>" "$(complete_bash test --key = -0000A11C '')" "$containers"
if command -v fish >/dev/null; then
  fish --no-execute "$fish_completion" || fail "fish cannot parse $fish_completion"
  check_shell fish
  expect "fish: --settings=<file>" "$(complete_fish --settings=)" "$(printf '%s\n' --settings=sub --settings=tamrel.ini)"
else
  echo "fish is not installed: its completion is not checked"
fi
if command -v zsh >/dev/null; then
  zsh -n "$completions/_t3decrypt-cli" || fail "zsh cannot parse $completions/_t3decrypt-cli"
else
  echo "zsh is not installed: its completion is not checked"
fi

[ "$failed" -eq 0 ] && echo "completions: all checks passed"
exit "$failed"
