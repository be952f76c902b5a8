#!/usr/bin/env bash
# Runs each command of the tool (path in $1) with its output on a full device
# and with its output closed: each must say so on stderr and exit non-zero.
set -u
tool=$1
failures=0
check() {
  local how=$1 code=$2 err=$3
  shift 3
  if [[ $code -eq 0 || $err != *"cannot write the output"* ]]; then
    echo "FAIL: quorin $* $how: exit $code, stderr: $err"
    failures=$((failures + 1))
  fi
}
for command in "dump sc" "dump cs" "schema" "table auto dress" "layout chat/library" "ui --list" \
  "--help"; do
  # shellcheck disable=SC2086
  err=$("$tool" $command 2>&1 >/dev/full)
  # shellcheck disable=SC2086
  check "> /dev/full" $? "$err" $command
  # shellcheck disable=SC2086
  err=$("$tool" $command 2>&1 >&-)
  # shellcheck disable=SC2086
  check ">&-" $? "$err" $command
done
# Output into a pipe whose reader is gone: status 1, not the end by SIGPIPE
# (outputs larger than a pipe's buffer, so that a write fails).
errfile=$(mktemp)
for command in "dump sc" "dump cs" "schema"; do
  # shellcheck disable=SC2086
  "$tool" $command 2>"$errfile" | true
  code=${PIPESTATUS[0]}
  err=$(<"$errfile")
  if [[ $code -ne 1 || $err != *"cannot write the output"* ]]; then
    echo "FAIL: quorin $command | (closed): exit $code, stderr: $err"
    failures=$((failures + 1))
  fi
done
rm -f "$errfile"
# quorin ui with calls on standard input; and with standard input unreadable.
call='{"fn": "getIconUrl", "args": [5]}'
err=$(printf '%s\n' "$call" "$call" | "$tool" ui 2>&1 >/dev/full)
check "> /dev/full" $? "$err" ui
err=$(printf '%s\n' "$call" | "$tool" ui 2>&1 >&-)
check ">&-" $? "$err" ui
for how in "< /" "<&-"; do
  err=$(eval "\"\$tool\" ui $how" 2>&1 >/dev/null)
  code=$?
  if [[ $code -eq 0 || $err != *"standard input could not be read: "* ]]; then
    echo "FAIL: quorin ui $how: exit $code, stderr: $err"
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
