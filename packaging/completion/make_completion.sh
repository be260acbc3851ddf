#!/usr/bin/env bash
# Writes the bash completion of a tool from its own --help, so that every
# option and subcommand the program knows is completed and nothing else:
#
#   make_completion.sh NAME PROGRAM OUTPUT
#
# Reads `PROGRAM --help` and, for each subcommand listed there, `PROGRAM SUB
# --help`. An option followed by a word in capitals takes a value; one whose
# value is a set ({linear,exponential}) completes to that set; any other value
# and the positionals (a library, a script, a file) complete to file names.
set -euo pipefail
if (($# != 3)); then
  echo "usage: $0 NAME PROGRAM OUTPUT" >&2
  exit 2
fi
name=$1 program=$2 output=$3
function_name=_${name//[^a-zA-Z0-9]/_}

# Prints the option table of one help text as lines "OPTION TAKES-VALUE CHOICES".
options_of() {
  awk '
    /^[A-Za-z].*:$/ { section = $0; next }
    section == "Options:" && /^  -/ {
      line = $0
      sub(/^ +/, "", line)
      n = split(line, word, /[ ]+/)
      names = word[1]
      value = (n >= 2 && (word[2] ~ /^\[?[A-Z][A-Z0-9_]*([]:=].*)?$/ || word[2] ~ /^[a-z0-9]+:[A-Z]/)) ? "1" : "0"
      choices = ""
      if (value == "1" && match(word[2], /\{[^}]*\}/))
        choices = substr(word[2], RSTART + 1, RLENGTH - 2)
      gsub(/,/, " ", choices)
      count = split(names, alias, /,/)
      for (i = 1; i <= count; i++)
        if (alias[i] ~ /^-/)
          printf "%s %s %s\n", alias[i], value, choices
    }
  '
}

subcommands_of() {
  awk '/^Subcommands:$/ { inside = 1; next } inside && /^  [a-z]/ { print $1; next } inside && !/^ / { inside = 0 }'
}

main_help=$("$program" --help)
mapfile -t subcommands < <(subcommands_of <<<"$main_help")

declare -A option_words=() value_options=() choice_words=()
collect() { # KEY HELP
  local key=$1 option value choices
  while read -r option value choices; do
    option_words[$key]+="${option_words[$key]:+ }$option"
    if [[ $value == 1 ]]; then value_options[$option]=1; fi
    if [[ -n $choices ]]; then choice_words[$option]=$choices; fi
  done < <(options_of <<<"$2")
}
collect . "$main_help"
for sub in "${subcommands[@]}"; do
  collect "$sub" "$("$program" "$sub" --help)"
done

{
  echo "# bash completion for $name, made from its --help by packaging/completion/make_completion.sh"
  echo "$function_name() {"
  echo "  local cur prev words cword"
  echo "  _init_completion || return"
  echo "  local subcommands='${subcommands[*]}'"
  echo "  local -A options=("
  for key in "${!option_words[@]}"; do
    echo "    [$key]='${option_words[$key]}'"
  done
  echo "  )"
  echo "  local -A takes_value=("
  for option in "${!value_options[@]}"; do
    echo "    [$option]=1"
  done
  echo "  )"
  echo "  local -A choices=("
  for option in "${!choice_words[@]}"; do
    echo "    [$option]='${choice_words[$option]}'"
  done
  echo "  )"
  cat <<'EOF'
  local sub=. i s
  for ((i = 1; i < cword; i++)); do
    for s in $subcommands; do
      if [[ ${words[i]} == "$s" ]]; then sub=$s; fi
    done
  done
  if [[ -n ${choices[$prev]-} ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${choices[$prev]}" -- "$cur")
    return
  fi
  if [[ -n ${takes_value[$prev]-} ]]; then
    _filedir
    return
  fi
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${options[$sub]}" -- "$cur")
    return
  fi
  if [[ $sub == . ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$subcommands" -- "$cur")
  fi
  _filedir
EOF
  echo "}"
  echo "complete -F $function_name $name"
} >"$output"
