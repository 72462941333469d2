# SPDX-License-Identifier: Apache-2.0
# fish completion for recompose: option names, the stack and project names that the program
# itself lists after -s, and file names after -o.

# The stack and project names that the program on the command line lists; none when it fails.
# With -full it runs only the client's listing, not one inspection per container.
function __recompose_stacks
    set -l program (commandline -opc)[1]
    string match -q -- '*/*' $program; or set program recompose
    set program (string replace -r -- '^~/' "$HOME/" $program)
    set -l listing (command $program -full 2>/dev/null </dev/null); or return 0
    test "$listing[1]" = 'Available stacks or Docker Compose projects to export:'; or return 0
    string replace -r -f -- '^- ' '' $listing[2..-1]
end

# fish completes a word that begins with "-" as an option even after an option that takes a
# value, but the program takes any next word as the value: offer the names there too.
function __recompose_wants_stack
    set -l words (commandline -opc)
    contains -- "$words[-1]" -s --s
    and not contains -- "$words[-2]" -s --s -o --o
end

complete -c recompose -f
complete -c recompose -n __recompose_wants_stack -a '(__recompose_stacks)'
complete -c recompose -s h -o help -l help -d 'Print the usage text'
complete -c recompose -o version -l version -d 'Print the version'
complete -c recompose -o full -l full -d 'Write a file that recreates the stack'
complete -c recompose -o s -l s -x -a '(__recompose_stacks)' -d 'Stack or project to export'
complete -c recompose -o o -l o -r -F -d 'Output file for the YAML'
