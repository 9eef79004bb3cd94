#!/usr/bin/env bash
# Checks the bash completion of vesk-decoder-cli: it offers exactly the options of the tool's
# --help, the baud rates after --baud, the public rotating address after --aprs-is, and leaves
# words that are LOGs or a TNC's address to bash's file-name completion.
# usage: completion_test.sh COMPLETION_FILE CLI
set -euo pipefail
completion=$1 cli=$2
# shellcheck source=/dev/null
source "$completion"

# Prints what completing the last of the words offers, one per line.
offers() {
  COMP_WORDS=(vesk-decoder-cli "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _vesk_decoder_cli vesk-decoder-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}"
}

failures=0
expect() {
  local want=$1
  shift
  local got
  got=$(offers "$@" | sort | tr '\n' ' ')
  [ "$got" = "$want" ] || {
    echo "FAIL: completing '$*' offers '$got', not '$want'" >&2
    failures=$((failures + 1))
  }
}

options=$("$cli" --help | grep -o -- '--[a-z][a-z-]*' | sort -u | tr '\n' ' ')
expect "-- $options" -
expect "--csv " --cs
expect "--call --clock-zone --coverage --csv " --c
expect "--no-raw --no-tlm " --csv pass.log --no
expect "" pass
expect "" --csv ""
expect "" -- -
expect "" -- --csv -
expect "115200 " --kiss /dev/ttyUSB0 --baud 11
expect "115200 1200 19200 " --kiss /dev/ttyUSB0 --baud 1
expect "" --kiss -
expect "day " --archive a.sqlite --trend 1 --per d
expect "1 2 3 4 5 " --archive a.sqlite --trend ""
expect "" --archive a.sqlite --passes --from 2026
expect "" --archive a.sqlite --coverage --stations DK0
expect "rotate.aprs2.net:14580 " --aprs-is ""
expect "rotate.aprs2.net:14580 " --aprs-is rot
expect "" --aprs-is localhost
expect "" --aprs-is rotate.aprs2.net --call ""
expect "" --aprs-is rotate.aprs2.net --call DL1ABC --filter ""
expect "" --source-call -
expect "--summary " --source-call VESK-1 --su

registered=$(complete -p vesk-decoder-cli)
[[ $registered == *"-o default"* && $registered == *"-F _vesk_decoder_cli"* ]] || {
  echo "FAIL: the completion is registered as '$registered', without bash's file names" >&2
  failures=$((failures + 1))
}

[ $failures -eq 0 ] || exit 1
echo "completion: options as in --help, file names for LOGs"
