# SPDX-License-Identifier: Apache-2.0
# bash completion for recompose: option names, the stack and project names that the program
# itself lists after -s, the containers outside any stack that it lists for the names after
# -full, and file names after -o (folders with -all). Needs nothing but bash 4.2 or later; the
# bash-completion package is welcome but not required.

# Quotes $1 for insertion after the text readline replaces, in the quoting that is open there
# ($2: ', " or nothing). Sets _recompose_quoted.
_recompose_quote() {
  local text=$1
  case $2 in
    "'") _recompose_quoted=${text//"'"/"'\\''"} ;;
    '"')
      text=${text//"\\"/"\\\\"}
      text=${text//'"'/'\"'}
      text=${text//'$'/'\$'}
      _recompose_quoted=${text//'`'/'\`'}
      ;;
    *)
      if [[ -z $text ]]; then
        _recompose_quoted=
      else
        printf -v _recompose_quoted %q "$text"
      fi
      ;;
  esac
}

# Splits the command line up to the cursor into words the way the shell does, without expanding
# anything, because COMP_WORDS keeps the quotes and splits at every character of
# COMP_WORDBREAKS. Sets _recompose_words (the words before the cursor's word, unquoted),
# _recompose_cur (the cursor's word, unquoted), _recompose_open (the quote still open at the
# cursor) and _recompose_kept (the part of the unquoted word before the place where readline
# starts to replace: after an open quote, or after the last unquoted word-break character).
_recompose_split() {
  # COMP_POINT counts bytes.
  local LC_ALL=C
  local line=${COMP_LINE:0:COMP_POINT} breaks=${COMP_WORDBREAKS-$' \t\n"\'@><=;|&(:'}
  local c quote='' word='' inword='' kept=0 opened=0 i
  _recompose_words=()
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ $quote == "'" ]]; then
      if [[ $c == "'" ]]; then quote=; else word+=$c; fi
    elif [[ $quote == '"' ]]; then
      if [[ $c == '"' ]]; then
        quote=
      elif [[ $c == "\\" && $((i + 1)) -lt ${#line} && ${line:i+1:1} == [\\\"\$\`] ]]; then
        word+=${line:i+1:1}
        ((i++))
      else
        word+=$c
      fi
    elif [[ $c == [$' \t\n'] ]]; then
      if [[ -n $inword ]]; then _recompose_words+=("$word"); fi
      word='' inword='' kept=0
    else
      inword=1
      case $c in
        "\\")
          if ((i + 1 < ${#line})); then
            word+=${line:i+1:1}
            ((i++))
          fi
          ;;
        "'" | '"')
          quote=$c
          opened=${#word}
          ;;
        *)
          word+=$c
          if [[ $breaks == *"$c"* ]]; then kept=${#word}; fi
          ;;
      esac
    fi
  done
  _recompose_cur=$word
  _recompose_open=$quote
  if [[ -n $quote ]]; then kept=$opened; fi
  _recompose_kept=${word:0:kept}
}

# Adds each argument that begins with $_recompose_cur to COMPREPLY, as the text that replaces
# what readline replaces.
_recompose_offer() {
  local candidate
  for candidate; do
    [[ $candidate == "$_recompose_cur"* ]] || continue
    _recompose_quote "${candidate#"$_recompose_kept"}" "$_recompose_open"
    COMPREPLY+=("$_recompose_quoted")
  done
}

# Prints the names of the block under the heading `$2` of what `$1` lists, one a line: stacks and
# projects, or the containers outside any stack; nothing when it fails or finds none. With -full
# the program runs only the client's listing, not one inspection per container.
_recompose_listed_names() {
  local listing line inside=
  listing=$(command "$1" -full 2>/dev/null </dev/null) || return 0
  while IFS= read -r line; do
    if [[ $line == "$2" ]]; then
      inside=1
    elif [[ -n $inside && $line == '- '* ]]; then
      printf '%s\n' "${line:2}"
    else
      inside=
    fi
  done <<<"$listing"
}

# Offers, from what `$1` lists under the heading `$2`, the names that begin with the cursor's word,
# each after `$3`.
_recompose_offer_listed() {
  # The program named on the command line when that is a path, so that a copy outside PATH
  # lists too; otherwise the one on PATH, whatever name the completion was bound to.
  local program=$1 names name
  [[ $program == */* ]] || program=recompose
  [[ $program == \~/* ]] && program=$HOME/${program:2}
  mapfile -t names < <(_recompose_listed_names "$program" "$2")
  for name in "${names[@]}"; do
    _recompose_offer "$3$name"
  done
}

_recompose() {
  COMPREPLY=()
  local _recompose_words _recompose_cur _recompose_open _recompose_kept _recompose_quoted
  _recompose_split

  # Follow the program's own parsing: it stops at the first word that is no option, and an
  # option without "=" takes the next word as its value, whatever that holds. With -full and no
  # stack, the words after the options name containers; -all takes a folder after -o, and no names.
  local word name expect= full= all= stack= names=
  for word in "${_recompose_words[@]:1}"; do
    if [[ -n $names ]]; then
      continue
    elif [[ -n $expect ]]; then
      [[ $expect == s ]] && stack=$word
      expect=
      continue
    fi
    if [[ $word == -- || $word != -?* ]]; then
      [[ -n $full && -z $stack ]] || return 0
      names=1
      continue
    fi
    name=${word#-}
    name=${name#-}
    [[ -n $name && $name != [-=]* ]] || return 0
    case $name in
      full | full=1 | full=[tT] | full=true | full=TRUE | full=True) full=1 ;;
      full=*) full= ;;
      all | all=1 | all=[tT] | all=true | all=TRUE | all=True) all=1 ;;
      all=*) all= ;;
      s=*) stack=${name#s=} ;;
      *=*) ;;
      s | o) expect=$name ;;
      h | help | version) ;;
      *) return 0 ;;
    esac
  done

  local listing_program=${_recompose_words[0]}
  local containers='Containers outside any stack, to export by name:'
  [[ -n $all ]] && full=
  if [[ -n $names ]]; then
    [[ -n $full ]] || return 0
    _recompose_offer_listed "$listing_program" "$containers" ''
    return 0
  fi

  local prefix='' value=$_recompose_cur
  if [[ -z $expect ]]; then
    case $_recompose_cur in
      -s=* | --s=* | -o=* | --o=*)
        prefix=${_recompose_cur%%=*}=
        value=${_recompose_cur#*=}
        expect=${prefix//[-=]/}
        ;;
      --*)
        _recompose_offer --all --full --help --o --s --version
        return 0
        ;;
      -* | '')
        _recompose_offer -all -full -h -o -s -version
        [[ $_recompose_cur == -he* ]] && _recompose_offer -help
        if [[ -z $_recompose_cur && -n $full && -z $stack ]]; then
          _recompose_offer_listed "$listing_program" "$containers" ''
        fi
        return 0
        ;;
      *)
        if [[ -n $full && -z $stack ]]; then
          _recompose_offer_listed "$listing_program" "$containers" ''
        fi
        return 0
        ;;
    esac
  fi

  if [[ $expect == s ]]; then
    _recompose_offer_listed "$listing_program" \
      'Available stacks or Docker Compose projects to export:' "$prefix"
  else
    # readline quotes file names itself and marks directories with a slash.
    compopt -o filenames 2>/dev/null
    local file files
    if [[ -n $all ]]; then
      mapfile -t files < <(compgen -d -- "$value")
    else
      mapfile -t files < <(compgen -f -- "$value")
    fi
    for file in "${files[@]}"; do
      file=$prefix$file
      COMPREPLY+=("${file#"$_recompose_kept"}")
    done
  fi
  return 0
}

complete -F _recompose recompose
