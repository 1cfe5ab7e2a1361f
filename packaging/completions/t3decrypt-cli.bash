# SPDX-License-Identifier: GPL-3.0-or-later
# Bash completion for t3decrypt-cli: its commands, their options, and files of the kind each
# operand takes. Needs bash alone; bash-completion, where installed, loads it by the command's name.

_t3decrypt_cli_global='--help -h --version -V --settings --quiet -q --verbose -v --no-progress'
# Passwords and keys of the commands that open a container.
_t3decrypt_cli_opening='--password-file --password-fd --password-env --keyring --key --trustee'
# Options that take a value, whatever the command.
_t3decrypt_cli_valued=(--settings -o --output --overwrite --password-file --password-fd
  --password-env --keyring --key --trustee --verify-with --document --archive --archive-format --max-depth -j
  --jobs --from-scan)
_t3decrypt_cli_takes_value() { [[ " ${_t3decrypt_cli_valued[*]} " == *" $1 "* ]]; }

# Adds the files and directories starting with $1 whose extension (in any case) is one of the
# others; all files when none is given.
_t3decrypt_cli_files() {
  local cur=$1 path extension paths
  shift
  compopt -o filenames
  mapfile -t paths < <(compgen -f -- "$cur")
  for path in "${paths[@]}"; do
    extension=${path##*.}
    if [[ -d $path || $# -eq 0 ]] ||
      [[ $path == *.* && " ${*,,} " == *" ${extension,,} "* ]]; then
      COMPREPLY+=("$path")
    fi
  done
}

_t3decrypt_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  # "--option=value" reaches us as three words: --option, = and the value.
  if [[ $cur == = ]]; then
    cur=
  elif [[ $prev == = ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi

  # The command ("keys export" for the key ring ones), the operands given so far, and
  # whether -- has ended the options.
  local command='' operands=0 options_ended='' stdin_operand='' word i
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ -z $options_ended && $word == -?* ]]; then
      [[ $word == -- ]] && options_ended=1
      _t3decrypt_cli_takes_value "$word" && [[ ${COMP_WORDS[i + 1]} != = ]] && i=$((i + 1))
    elif [[ -z $options_ended && $word == = ]]; then
      i=$((i + 1))
    elif [[ -z $command || $command == keys ]]; then
      command="$command${command:+ }$word"
    else
      operands=$((operands + 1))
      [[ $word == - ]] && stdin_operand=1
    fi
  done

  if [[ -z $options_ended ]] && _t3decrypt_cli_takes_value "$prev"; then
    case $prev in
      --settings) _t3decrypt_cli_files "$cur" ini ;;
      -o | --output)
        if [[ $command == decrypt ]]; then
          compopt -o filenames
          mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        else
          _t3decrypt_cli_files "$cur"
        fi
        ;;
      --overwrite) mapfile -t COMPREPLY < <(compgen -W 'ask all none' -- "$cur") ;;
      --archive) _t3decrypt_cli_files "$cur" tar zip ;;
      --archive-format) mapfile -t COMPREPLY < <(compgen -W 'tar zip' -- "$cur") ;;
      --password-file | --document | --from-scan) _t3decrypt_cli_files "$cur" ;;
      --password-env) mapfile -t COMPREPLY < <(compgen -e -- "$cur") ;;
      --keyring) _t3decrypt_cli_files "$cur" tpk ;;
      --verify-with) # RING:KEYID: the ring's name, then the key ID by hand
        _t3decrypt_cli_files "$cur" tpk
        compopt -o nospace
        ;;
    esac
    return 0
  fi

  if [[ $cur == -* && -z $options_ended ]]; then
    local options
    case $command in
      '' | keys | 'keys import' | 'keys delete') options= ;;
      'keys create') options=--force ;;
      list) options="--json $_t3decrypt_cli_opening" ;;
      scan) options='--max-depth --follow-symlinks --one-file-system -j --jobs --json' ;;
      test) options="--json --from-scan -j --jobs $_t3decrypt_cli_opening --verify-with --no-verify" ;;
      decrypt)
        options="-o --output --stdout --archive --archive-format --json --overwrite --each --from-scan -j --jobs"
        options+=" $_t3decrypt_cli_opening --verify-with --no-verify"
        ;;
      verify) options='--document --keyring --key --json' ;;
      mount) options="-f --foreground --fuse-debug $_t3decrypt_cli_opening" ;;
      'keys list') options=--json ;;
      'keys export') options='-o --output --force' ;;
      *) return 0 ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "$_t3decrypt_cli_global $options" -- "$cur")
    return 0
  fi

  case $command in
    '') mapfile -t COMPREPLY < <(compgen -W 'list scan test decrypt verify keys mount' -- "$cur") ;;
    keys) mapfile -t COMPREPLY < <(compgen -W 'list create import export delete' -- "$cur") ;;
    list | decrypt) ((operands == 0)) && _t3decrypt_cli_files "$cur" tmr p01 asc ;;
    # Several containers, but standard input only as the one container; a scan looks at
    # every file, whatever its name.
    test) [[ -z $stdin_operand ]] && _t3decrypt_cli_files "$cur" tmr p01 asc ;;
    scan) _t3decrypt_cli_files "$cur" ;;
    verify) ((operands == 0)) && _t3decrypt_cli_files "$cur" sig asc txt ;;
    mount)
      if ((operands == 0)); then
        _t3decrypt_cli_files "$cur" tmr p01 asc
      elif ((operands == 1)); then
        compopt -o filenames
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      fi
      ;;
    keys\ *)
      if ((operands == 0)); then
        _t3decrypt_cli_files "$cur" tpk
      elif [[ $command == 'keys import' && operands -eq 1 ]]; then
        _t3decrypt_cli_files "$cur"
      fi
      ;;
  esac
  return 0
}

complete -F _t3decrypt_cli t3decrypt-cli
