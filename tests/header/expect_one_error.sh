#!/bin/sh
# Runs a compiler command that must fail with exactly one error, whose text
# holds MESSAGE.
#   expect_one_error.sh MESSAGE COMMAND...
message=$1
shift
if output=$("$@" 2>&1); then
  echo "compiled, but must not: $*"
  exit 1
fi
errors=$(printf '%s\n' "$output" | grep -c 'error:')
if [ "$errors" -ne 1 ] || ! printf '%s\n' "$output" | grep -qF "$message"; then
  printf '%s\n' "$output"
  echo "expected exactly one error, saying: $message (got $errors errors)"
  exit 1
fi
