#!/usr/bin/env bash
# Runs a command on a private virtual X server and answers its exit status.
# The server picks a free display number itself (-displayfd), so several of
# these can start at once without two commands sharing, and losing, one
# server. -noreset keeps the server from resetting (and refusing connections
# for a moment) each time its last client leaves. The drawing and display
# tests' second runs, on the hardware renderer, go through it (see this
# folder's CMakeLists.txt).
set -u
dir=$(mktemp -d)
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
server=$!
number=""
for _ in $(seq 1 200); do
  number=$(tr -dc '0-9' <"$dir/display")
  [ -n "$number" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$number" ]; then
  echo "with_xvfb: the virtual X server did not start" >&2
  cat "$dir/log" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
server=""
exit $status
