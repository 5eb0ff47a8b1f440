#!/usr/bin/env bash
# kalkulo-tool.exe under Wine prints what the Linux kalkulo-tool prints, on
# the sample price list and on every list of tests/data: check, selectors
# --json, quote --json and compare --json (with the availability files where
# a list has one). The Windows tool's output is taken as it is, and again
# with CR LF turned into LF; the count of each is printed.
# Usage: same_tool_output.sh LINUX_TOOL WINE_RUN WINDOWS_TOOL SOURCE_DIR
set -uo pipefail
linux=$1 wine_run=$2 windows=$3 src=$4

# Both tools run in the source folder on relative paths: a Windows program
# reads an argument that begins with "/" as a Windows-style option.
linux=$(realpath "$linux") wine_run=$(realpath "$wine_run") windows=$(realpath "$windows")
cd "$src" || exit 2
lists=(assets/sample/cenovnik.txt tests/data/pricelist/*.txt tests/data/offers/*.txt)
work=$(mktemp -d "${TMPDIR:-/tmp}/kalkulo-tool-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT

same=0 same_after_line_ends=0 differ=0 runs=0
compare_run() {
  local name=$1; shift
  "$linux" "$@" >"$work/linux.out" 2>"$work/linux.err"
  local linux_status=$?
  "$wine_run" "$windows" "$@" >"$work/windows.out" 2>"$work/windows.err"
  local windows_status=$?
  runs=$((runs + 1))
  tr -d '\r' <"$work/windows.out" >"$work/windows.lf"
  if [ "$linux_status" != "$windows_status" ]; then
    echo "DIFFERENT exit status ($linux_status on Linux, $windows_status under Wine): $name"
    differ=$((differ + 1))
  elif cmp -s "$work/linux.out" "$work/windows.out"; then
    same=$((same + 1))
  elif cmp -s "$work/linux.out" "$work/windows.lf"; then
    same_after_line_ends=$((same_after_line_ends + 1))
  else
    echo "DIFFERENT output: $name"
    diff "$work/linux.out" "$work/windows.lf" | head -20
    differ=$((differ + 1))
  fi
}

for list in "${lists[@]}"; do
  base=$list
  availability=()
  case $list in
    */sample/cenovnik.txt) availability=(--availability assets/sample/raspolozivost.TXT) ;;
    */offers/compare.txt) availability=(--availability tests/data/offers/compare-availability.TXT) ;;
    */offers/quote.txt) availability=(--availability tests/data/offers/availability.TXT) ;;
  esac
  compare_run "check $base" check --plain "$list"
  compare_run "selectors --json $base" selectors --json --plain "$list"
  compare_run "quote --json $base" quote --json --plain "$list" "${availability[@]}"
  compare_run "compare --json $base" compare --json --plain "$list" "${availability[@]}"
done
echo "kalkulo-tool.exe under Wine: $runs runs; $same the same bytes, $same_after_line_ends the same after CR LF -> LF, $differ different"
[ "$differ" = 0 ]
