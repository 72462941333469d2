# SPDX-License-Identifier: Apache-2.0
# fish completion for recompose: option names, the stack and project names that the program
# itself lists after -s, the containers outside any stack that it lists for the names after
# -full, and file names after -o (folders with -all).

# The names of the block under the heading $argv[1] of what the program on the command line
# lists; none when it fails. With -full it runs only the client's listing, not one inspection per
# container.
function __recompose_listed
    set -l program (commandline -opc)[1]
    string match -q -- '*/*' $program; or set program recompose
    set program (string replace -r -- '^~/' "$HOME/" $program)
    set -l listing (command $program -full 2>/dev/null </dev/null); or return 0
    set -l inside
    for line in $listing
        if test "$line" = "$argv[1]"
            set inside 1
        else if set -q inside[1]; and string match -q -- '- *' $line
            string sub -s 3 -- $line
        else
            set -e inside
        end
    end
end

function __recompose_stacks
    __recompose_listed 'Available stacks or Docker Compose projects to export:'
end

# fish completes a word that begins with "-" as an option even after an option that takes a
# value, but the program takes any next word as the value: offer the names there too.
function __recompose_wants_stack
    set -l words (commandline -opc)
    contains -- "$words[-1]" -s --s
    and not contains -- "$words[-2]" -s --s -o --o
end

# Like the program: with -full and no stack, the words after the options name containers.
function __recompose_wants_container
    set -l full 0
    set -l all 0
    set -l stack ''
    set -l expect ''
    for word in (commandline -opc)[2..-1]
        if test -n "$expect"
            test $expect = s; and set stack $word
            set expect ''
            continue
        end
        switch $word
            case '--'
                break
            case -full --full -full=1 --full=1 -full=t --full=t -full=T --full=T -full=true \
                    --full=true -full=TRUE --full=TRUE -full=True --full=True
                set full 1
            case '-full=*' '--full=*'
                set full 0
            case -all --all -all=1 --all=1 -all=t --all=t -all=T --all=T -all=true \
                    --all=true -all=TRUE --all=TRUE -all=True --all=True
                set all 1
            case '-all=*' '--all=*'
                set all 0
            case -s --s
                set expect s
            case -o --o
                set expect o
            case '-s=*' '--s=*'
                set stack (string replace -r -- '^--?s=' '' $word)
            case '-*'
            case '*'
                break
        end
    end
    test $full = 1; and test $all = 0; and test -z "$stack"
end

# Whether -all was given: then -o names a folder.
function __recompose_wants_folder
    set -l words (commandline -opc)
    contains -- "$words[-1]" -o --o
    and string match -qr -- '^--?all(=(1|t|T|true|TRUE|True))?$' $words
end

function __recompose_containers
    __recompose_listed 'Containers outside any stack, to export by name:'
end

complete -c recompose -f
complete -c recompose -n __recompose_wants_stack -a '(__recompose_stacks)'
complete -c recompose -n 'not __recompose_wants_stack; and __recompose_wants_container' -a '(__recompose_containers)'
complete -c recompose -s h -o help -l help -d 'Print the usage text'
complete -c recompose -o version -l version -d 'Print the version'
complete -c recompose -o full -l full -d 'Write a file that recreates the stack or the named containers'
complete -c recompose -o s -l s -x -a '(__recompose_stacks)' -d 'Stack or project to export'
complete -c recompose -o all -l all -d 'With -full, capture the whole host into the folder after -o'
complete -c recompose -o o -l o -r -F -n 'not __recompose_wants_folder' -d 'Output file for the YAML'
complete -c recompose -o o -l o -x -n __recompose_wants_folder -a '(__fish_complete_directories (commandline -ct))' -d 'Folder to capture the host into'
