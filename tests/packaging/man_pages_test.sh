#!/usr/bin/env bash
# Checks a built man page as man-db and a user see it: lexgrog finds its NAME line (which
# apropos and whatis read), man renders it without a groff warning, and it holds the sections
# and words given. Each WANT is an extended grep pattern that a line of the rendered page
# must match.
# usage: man_pages_test.sh PAGE.1.gz WANT...
set -euo pipefail
page=$1
shift

failures=0
fail() {
  echo "FAIL: $(basename "$page"): $*" >&2
  failures=$((failures + 1))
}

lexgrog "$page" >/dev/null || fail "lexgrog finds no NAME line"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=100 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns: $warnings"
# Rendered wide, so that a paragraph is one line without hyphenation, and with single blanks.
text=$(LC_ALL=C.UTF-8 MANWIDTH=1000 man -E UTF-8 -l "$page" 2>/dev/null | col -b | tr -s ' ')
for want in "$@"; do
  grep -qE -- "$want" <<<"$text" || fail "no line matches '$want'"
done

[ $failures -eq 0 ] || exit 1
echo "$(basename "$page"): NAME line, no warnings, ${#} expected lines"
