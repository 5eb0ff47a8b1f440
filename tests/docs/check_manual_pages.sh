#!/usr/bin/env bash
# The manual pages cannot lag behind the programs: every command of
# kalkulo-tool, and every option and argument that the --help of the
# programs and of each command names, appears in the manual page.
# Usage: check_manual_pages.sh KALKULO KALKULO_TOOL PAGE_DIR
set -euo pipefail
program=$1 tool=$2 pages=$3

render() { LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$1" 2>/dev/null | col -b; }

# The option and argument names of one --help text: "--name" at the start of
# an option line, and the names of the positional arguments.
names_of() {
  awk '
    /^Positionals:/ { section = "positionals"; next }
    /^Options:/ { section = "options"; next }
    /^[A-Za-z]/ { section = "" }
    section == "positionals" && /^  [A-Z]/ { print $1 }
    section == "options" && /^  -/ {
      n = split($1, parts, ",")
      for (i = 1; i <= n; i++) if (parts[i] ~ /^--/) print parts[i]
    }' <<<"$1"
}

failed=0
check() {  # PAGE_TEXT PAGE_NAME WHAT NAME
  if ! grep -qF -- "$4" <<<"$1"; then
    echo "$2: $3 '$4' is missing from the manual page"
    failed=1
  fi
}

page=$(render "$pages/kalkulo.1")
for name in $(names_of "$(QT_QPA_PLATFORM=offscreen "$program" --help)"); do
  check "$page" kalkulo.1 option "$name"
done

page=$(render "$pages/kalkulo-tool.1")
help=$("$tool" --help)
for name in $(names_of "$help"); do check "$page" kalkulo-tool.1 option "$name"; done
commands=$(awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }' <<<"$help")
[ -n "$commands" ] || { echo "kalkulo-tool --help lists no command"; exit 1; }
for command in $commands; do
  check "$page" kalkulo-tool.1 command "kalkulo-tool $command"
  for name in $(names_of "$("$tool" "$command" --help)"); do
    check "$page" kalkulo-tool.1 "option of $command" "$name"
  done
done
[ "$failed" = 0 ] && echo "manual pages ok: $(wc -w <<<"$commands") commands"
exit "$failed"
