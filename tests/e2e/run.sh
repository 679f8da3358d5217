#!/usr/bin/env bash
# Driver of one end-to-end case: `run.sh <case> [args]` runs cases.sh on a
# private virtual X server of 1280 x 720, the whole of it killed when it
# outlasts its time. Exits 77 (skipped) when the X tools are missing.
here=$(cd "${0%/*}" && pwd)
for tool in xvfb-run Xvfb xdotool xwininfo import convert identify; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "e2e: $tool is missing: skipped"
    exit 77
  fi
done
: "${E2E_STAGE:?}" "${E2E_ASSETS:?}" "${E2E_SCREENS:?}" "${E2E_WORK:?}"
[ -x "$E2E_STAGE/zumbelo" ] || { echo "e2e: no program in $E2E_STAGE" >&2; exit 1; }
if [ ! -x "${E2E_LOOK:-}" ]; then
  echo "e2e: the window look tool was not built (no X11 headers): skipped"
  exit 77
fi
mkdir -p "$E2E_SCREENS" "$E2E_WORK"
export E2E_STAGE E2E_ASSETS E2E_SCREENS E2E_WORK E2E_PACKER="${E2E_PACKER:-}" E2E_CLOSER="${E2E_CLOSER:-}" E2E_LOOK
limit=${E2E_TIME_LIMIT:-300}
# timeout kills its whole process group, the X server included.
timeout -s KILL "$limit" xvfb-run -a -s "-screen 0 1280x720x24 -nolisten tcp" bash "$here/cases.sh" "$@"
status=$?
[ $status -eq 137 ] && echo "e2e: $1 killed after $limit s" >&2
exit $status
