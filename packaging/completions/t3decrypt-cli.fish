# SPDX-License-Identifier: GPL-3.0-or-later
# Fish completion for t3decrypt-cli: its commands, their options, and files of the kind each
# operand takes.

# Prints the command ("keys export" for the key ring ones) and the count of its operands so
# far, from the words before the cursor.
function __t3decrypt_cli_state
    set -l valued --settings -o --output --overwrite --password-file --password-fd \
        --password-env --keyring --key --trustee --verify-with --document --archive --archive-format \
        --max-depth -j --jobs --from-scan
    set -l words (commandline -opc)
    set -l command
    set -l operands 0
    set -l options_ended
    set -l skip
    for word in $words[2..-1]
        if set -q skip[1]
            set -e skip
        else if test -z "$options_ended"; and string match -q -- '-?*' $word
            test $word = --; and set options_ended 1
            contains -- $word $valued; and set skip 1
        else if test -z "$command"; or test "$command" = keys
            set command (string trim -- "$command $word")
        else
            set operands (math $operands + 1)
        end
    end
    echo $command
    echo $operands
end

# True when the command is one of the arguments.
function __t3decrypt_cli_command
    contains -- (__t3decrypt_cli_state)[1] $argv
end

# True when the command is one of the arguments after the first and has as many operands as
# the first says.
function __t3decrypt_cli_operand
    set -l state (__t3decrypt_cli_state)
    test $state[2] -eq $argv[1]; and contains -- $state[1] $argv[2..-1]
end

# Directories, and the files whose extension (in any case) is one of the arguments, for the
# current word (after the = of --option=).
function __t3decrypt_cli_files
    set -l wanted /
    set -q argv[1]; and set wanted '\.(?:'(string join '|' -- $argv)')|/'
    set -l path (commandline -ct | string replace -r -- '^--[^=]*=' '')
    complete -C"__t3decrypt_cli_no_command $path" | string match -ri -- '^[^\t]*(?:'$wanted')(?:\t.*)?$'
end

complete -c t3decrypt-cli -f

# The commands.
complete -c t3decrypt-cli -n '__t3decrypt_cli_command ""' -a list -d 'List the files of a container'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command ""' -a scan -d 'Find and describe containers, asking no secret'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command ""' -a test -d 'Decrypt without keeping, check every CRC-32'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command ""' -a decrypt -d 'Decrypt all or the named files'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command ""' -a verify -d 'Verify a signature'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command ""' -a keys -d 'Key ring commands'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command ""' -a mount -d 'Show the files as a read-only file system'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command keys' -a list -d 'List the keys of a key ring'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command keys' -a create -d 'Create a new, empty key ring'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command keys' -a import -d 'Import the key blocks of a text file'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command keys' -a export -d 'Write keys as key text blocks'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command keys' -a delete -d 'Delete keys from a key ring'

# The operands.
complete -c t3decrypt-cli -n '__t3decrypt_cli_operand 0 list decrypt mount' -a '(__t3decrypt_cli_files tmr p01 asc)'
complete -c t3decrypt-cli -n '__t3decrypt_cli_operand 1 mount' -a '(__fish_complete_directories)'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command test; and not contains -- - (commandline -opc)' \
    -a '(__t3decrypt_cli_files tmr p01 asc)'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command scan' -a '(__t3decrypt_cli_files)'
complete -c t3decrypt-cli -n '__t3decrypt_cli_operand 0 verify' -a '(__t3decrypt_cli_files sig asc txt)'
complete -c t3decrypt-cli -n '__t3decrypt_cli_operand 0 "keys list" "keys create" "keys import" "keys export" "keys delete"' \
    -a '(__t3decrypt_cli_files tpk)'
complete -c t3decrypt-cli -n '__t3decrypt_cli_operand 1 "keys import"' -F

# The global options, also after the command.
complete -c t3decrypt-cli -s h -l help -d 'Print the help and end'
complete -c t3decrypt-cli -s V -l version -d 'Print the version and end'
complete -c t3decrypt-cli -l settings -x -a '(__t3decrypt_cli_files ini)' -d 'Settings file to read'
complete -c t3decrypt-cli -s q -l quiet -d 'Print errors only'
complete -c t3decrypt-cli -s v -l verbose -d "Also tell each file's outcome"
complete -c t3decrypt-cli -l no-progress -d 'Show no progress bar'

# Passwords and keys of the container commands.
set -l containing '__t3decrypt_cli_command list test decrypt mount'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command list test decrypt' -l json -d 'Print a JSON document'
complete -c t3decrypt-cli -n $containing -l password-file -r -F -d 'Read the password from this file'
complete -c t3decrypt-cli -n $containing -l password-fd -x -d 'Read the password from this descriptor'
complete -c t3decrypt-cli -n $containing -l password-env -x -a '(set -xn)' -d 'Read the password from this variable'
complete -c t3decrypt-cli -n $containing -l keyring -x -a '(__t3decrypt_cli_files tpk)' -d 'Key ring'
complete -c t3decrypt-cli -n $containing -l key -x -d 'Recipient key ID'
complete -c t3decrypt-cli -n $containing -l trustee -x -d 'Trustee key ID (repeatable)'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command test decrypt' -l verify-with -x -a '(__t3decrypt_cli_files tpk)' \
    -d 'Verify the signature with RING:KEYID'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command test decrypt' -l no-verify -d 'Do not verify the signature'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command test decrypt' -l from-scan -r -F -d 'Also the containers a scan found'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command test decrypt scan' -s j -l jobs -x -d 'How many at a time'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command decrypt' -l each -d 'Every operand is a container'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command decrypt' -s o -l output -x -a '(__t3decrypt_cli_files)' \
    -d 'Destination directory'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command decrypt' -l stdout -d 'Write the one file to standard output'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command decrypt' -l overwrite -x -a 'ask all none' -d 'Existing files'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command decrypt' -l archive -x -a '(__t3decrypt_cli_files tar zip)' \
    -d 'Write the files as one archive (- for standard output)'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command decrypt' -l archive-format -x -a 'tar zip' -d 'The archive format'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command mount' -s f -l foreground -d 'Stay in the foreground until unmounted'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command mount' -l fuse-debug -d 'Trace every file system request'

# scan.
complete -c t3decrypt-cli -n '__t3decrypt_cli_command scan' -l max-depth -x -d 'Levels to descend at most'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command scan' -l follow-symlinks -d 'Follow symbolic links'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command scan' -l one-file-system -d 'Stay on one file system'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command scan' -l json -d 'Print JSON Lines'

# verify and the key ring commands.
complete -c t3decrypt-cli -n '__t3decrypt_cli_command verify' -l document -r -F -d 'The signed file'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command verify' -l keyring -x -a '(__t3decrypt_cli_files tpk)' \
    -d "Key ring holding the signer's key"
complete -c t3decrypt-cli -n '__t3decrypt_cli_command verify' -l key -x -d "Signer's key ID"
complete -c t3decrypt-cli -n '__t3decrypt_cli_command verify "keys list"' -l json -d 'Print a JSON document'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command "keys export"' -s o -l output -r -F -d 'File to write'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command "keys export"' -l force -d 'Replace the file of -o'
complete -c t3decrypt-cli -n '__t3decrypt_cli_command "keys create"' -l force -d 'Replace the key ring if it exists'
