# Helpers of the end-to-end runs: a private copy of the staged game, the
# program started in it on the virtual X server, key presses to its window,
# screenshots with their checks, the reports it prints and the way it ends.
# Sourced by cases.sh, which runs inside xvfb-run; every wait has a deadline,
# and the driver's outer timeout kills whatever is left.
#
# Environment: E2E_STAGE (the staged game directory), E2E_ASSETS (the plain
# data/ folder the build generated), E2E_PACKER (the archive packer, may be
# missing), E2E_SCREENS (where screenshots go), E2E_WORK (scratch folder).

set -u

GAME_DIR=""
GAME_PID=""
GAME_WIN=""
GAME_STATUS=""
E2E_FAILED=0

note() { echo "e2e: [$SECONDS s] $*"; }
fail() {
  echo "e2e: FAIL: $*" >&2
  E2E_FAILED=1
}
# Ends the case at once, leaving the game (if any) killed.
die() {
  fail "$*"
  # What the screen showed, for the one who reads the failure.
  import -window root "$E2E_SCREENS/failure-${E2E_CASE:-case}.png" 2>/dev/null
  [ -n "$GAME_DIR" ] && [ -f "$GAME_DIR/err.txt" ] && sed 's/^/e2e: stderr: /' "$GAME_DIR/err.txt" >&2
  stop_game
  exit 1
}

# A fresh copy of the staged game under E2E_WORK/<name>. The archive the build
# staged is used; a stage without one gets an empty data.bin (the game only
# checks that it is there, and the plain files then serve every asset). The
# single-instance lock lives in the copy, so runs of other programs on this
# machine never meet ours.
setup_game() {
  local name=$1
  GAME_DIR="$E2E_WORK/$name"
  rm -rf "$GAME_DIR"
  mkdir -p "$GAME_DIR"
  cp -a "$E2E_STAGE/." "$GAME_DIR/" || die "cannot copy the stage"
  rm -f "$GAME_DIR/save.dat" "$GAME_DIR"/*.lock
  [ -f "$GAME_DIR/data.bin" ] || : >"$GAME_DIR/data.bin"
  mkdir -p "$GAME_DIR/run"
  chmod 700 "$GAME_DIR/run"
}

# True when the copy carries the plain asset folder beside the archive.
has_plain_assets() { [ -d "$GAME_DIR/data" ]; }

# Packs a data folder into the copy's data.bin (with an optional key) and
# takes the plain folder away, so that the archive alone serves the assets.
pack_archive() {
  local folder=$1
  shift
  [ -x "$E2E_PACKER" ] || return 1
  "$E2E_PACKER" pack "$folder" "$GAME_DIR/data.bin" "$@" >/dev/null || return 1
  rm -rf "$GAME_DIR/data"
}

# In a sanitizer build the OpenGL driver of the X server is unloaded at exit
# with memory LeakSanitizer cannot attribute; the program's own leaks are
# checked by the unit tests under the dummy drivers.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Starts the program in the copy: SDL on the X server, sound to the dummy
# device, stdout and stderr kept in the copy.
start_game() {
  GAME_STATUS=""
  (cd "$GAME_DIR" && exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$GAME_DIR/run" \
    ./zumbelo >out.txt 2>err.txt) &
  GAME_PID=$!
}

running() { [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; }

# The game's main window (the report boxes are not found by this search).
find_window() {
  local deadline=$((SECONDS + ${1:-10}))
  GAME_WIN=""
  while [ $SECONDS -lt $deadline ]; do
    GAME_WIN=$(xdotool search --name '^Zumbelo$' 2>/dev/null | head -1)
    [ -n "$GAME_WIN" ] && return 0
    running || return 1
    sleep 0.1
  done
  return 1
}

# Every top-level window titled Zumbelo other than the main window: the
# report boxes.
report_boxes() {
  xwininfo -root -children 2>/dev/null | awk '/"Zumbelo"/ {print $1}' | while read -r id; do
    [ -n "$GAME_WIN" ] && [ $((id)) -eq $((GAME_WIN)) ] && continue
    echo "$id"
  done
}

# Waits for the program to end, answering every report box it shows with
# Enter (the box's OK) as a player would. Sets GAME_STATUS; fails on a
# deadline.
wait_exit() {
  local deadline=$((SECONDS + ${1:-15}))
  while running; do
    if [ $SECONDS -ge $deadline ]; then
      die "the program did not end within ${1:-15} s"
    fi
    if [ -s "$GAME_DIR/err.txt" ]; then
      for box in $(report_boxes); do
        xdotool key --window "$box" Return 2>/dev/null
      done
    fi
    sleep 0.2
  done
  wait "$GAME_PID"
  GAME_STATUS=$?
  GAME_PID=""
}

stop_game() {
  if running; then
    kill -KILL "$GAME_PID" 2>/dev/null
    wait "$GAME_PID" 2>/dev/null
  fi
  GAME_PID=""
}

# Key presses to the window, 200 ms apart (a slow frame on a busy machine
# must not take two presses of one key as one).
keys() {
  xdotool key --window "$GAME_WIN" --delay 200 "$@" || die "xdotool key $*"
}

focus() { xdotool windowfocus --sync "$GAME_WIN" 2>/dev/null; }

# The colour of one pixel of an image as "r,g,b".
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r+.5)],%[fx:int(255*p{$2,$3}.g+.5)],%[fx:int(255*p{$2,$3}.b+.5)]" info: 2>/dev/null
}

# Within 12 per channel.
same_colour() {
  local IFS=,
  read -r r1 g1 b1 <<<"$1"
  read -r r2 g2 b2 <<<"$2"
  local d
  for d in $((r1 - r2)) $((g1 - g2)) $((b1 - b2)); do
    [ "${d#-}" -le 12 ] || return 1
  done
}

# Takes a picture of the window into <file>.
grab() { import -window "$GAME_WIN" "$1" 2>/dev/null; }

# Waits until the pixel (x, y) of the window has the given colour.
wait_pixel() {
  local x=$1 y=$2 colour=$3 secs=${4:-10}
  local deadline=$((SECONDS + secs)) probe="$GAME_DIR/probe.png"
  while [ $SECONDS -lt $deadline ]; do
    running || return 1
    if grab "$probe" && same_colour "$(pixel "$probe" "$x" "$y")" "$colour"; then
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# The title screen is up once loading is over: the bottom left corner then
# shows the title background instead of the loading screen's black.
wait_title() {
  local colour
  colour=$(pixel "$E2E_ASSETS/texture/titlebackground.png" 5 600)
  wait_pixel 5 600 "$colour" "${1:-15}" || die "the title screen did not come up"
  # Let the first frames of the title settle.
  sleep 0.3
}

# Screenshot <name>: saved into E2E_SCREENS, checked for the window's
# 1280 x 720 size and for drawn content (many colours, not one flat fill).
shot() {
  local name=$1 file="$E2E_SCREENS/$1.png"
  grab "$file" || {
    fail "cannot take the screenshot $name"
    return 1
  }
  local size colours
  read -r size colours < <(convert "$file" -format '%wx%h %k' info:)
  [ "$size" = 1280x720 ] || fail "screenshot $name is $size, not 1280x720"
  [ "$colours" -gt 200 ] || fail "screenshot $name looks blank ($colours colours)"
  note "screenshot $name: $size, $colours colours"
}

# The screenshot shows the picture <texture> at (x, y) (same colour).
expect_texture_at() {
  local name=$1 texture=$2 x=$3 y=$4
  local want got
  want=$(pixel "$texture" "$x" "$y")
  got=$(pixel "$E2E_SCREENS/$name.png" "$x" "$y")
  same_colour "$want" "$got" || fail "$name: pixel ($x,$y) is $got, the picture has $want"
}

expect_colour_at() {
  local name=$1 x=$2 y=$3 want=$4 got
  got=$(pixel "$E2E_SCREENS/$name.png" "$x" "$y")
  same_colour "$want" "$got" || fail "$name: pixel ($x,$y) is $got, expected $want"
}

expect_status() {
  local want=$1 what=$2
  [ "$GAME_STATUS" = "$want" ] || fail "$what: exit status $GAME_STATUS, expected $want"
}

# The program's stderr holds <text> (a fixed string).
expect_report() {
  local text=$1
  grep -qF -- "$text" "$GAME_DIR/err.txt" || fail "stderr lacks \"$text\": $(head -c 400 "$GAME_DIR/err.txt")"
}

# The signed 64-bit little-endian score of place p, mode m in save.dat.
saved_score() {
  local file=$1 place=$2 mode=$3
  od -An -t d8 -j $((10 + 8 * (3 * place + mode))) -N 8 "$file" | tr -d ' '
}

# Pixels of colour <r,g,b> (within a small distance) in the rectangle
# x, y, w, h of screenshot <name>.
count_colour() {
  local name=$1 x=$2 y=$3 w=$4 h=$5 colour=$6
  convert "$E2E_SCREENS/$name.png" -crop "${w}x${h}+${x}+${y}" +repage -fuzz 4% \
    -fill 'rgb(255,0,255)' -opaque "rgb($colour)" -fill black +opaque 'rgb(255,0,255)' \
    -format '%[fx:int(mean.b*w*h+.5)]' info:
}

# Screenshot <name> has at least <n> pixels of <colour> in the rectangle.
expect_colour_in() {
  local name=$1 x=$2 y=$3 w=$4 h=$5 colour=$6 n=${7:-50} got
  got=$(count_colour "$name" "$x" "$y" "$w" "$h" "$colour")
  [ "$got" -ge "$n" ] || fail "$name: only $got pixels of ($colour) in ${w}x${h}+${x}+${y}"
}
