# Helpers of the end-to-end runs: a private copy of the staged game, the
# program started in it on the virtual X server, key presses to its window,
# pictures of the window and what they show, the reports it prints and the
# way it ends. Sourced by cases.sh, which runs inside xvfb-run.
#
# Every step waits for what it needs to see (a window, a picture, a file, the
# program's end), never for a fixed time: each wait polls until its state
# holds, with a deadline of tens of seconds, and on the deadline ends the
# case saying what it saw last. The driver's outer timeout kills whatever is
# left.
#
# Environment: E2E_STAGE (the staged game directory), E2E_ASSETS (the plain
# data/ folder the build generated), E2E_PACKER (the archive packer, may be
# missing), E2E_LOOK (look_window.c built), E2E_SCREENS (where screenshots
# go), E2E_WORK (scratch folder).

set -u

GAME_DIR=""
GAME_PID=""
GAME_WIN=""
GAME_STATUS=""
E2E_FAILED=0
# The deadline of a wait, in seconds, unless a wait names its own.
WAIT=30

note() { echo "e2e: [$SECONDS s] $*"; }
fail() {
  echo "e2e: FAIL: $*" >&2
  E2E_FAILED=1
}
# Ends the case at once, leaving the game (if any) killed.
die() {
  fail "$*"
  # What the screen showed, for the one who reads the failure.
  local screen="$E2E_SCREENS/failure-${E2E_CASE:-case}.png"
  import -window root "$screen" 2>/dev/null && echo "e2e: the whole screen: $screen" >&2
  [ -n "$GAME_DIR" ] && [ -f "$GAME_DIR/err.txt" ] && sed 's/^/e2e: stderr: /' "$GAME_DIR/err.txt" >&2
  stop_game
  exit 1
}

# A fresh copy of the staged game under E2E_WORK/<name>. The archive the build
# staged is used; a stage without one gets an empty data.bin (the game only
# checks that it is there, and the plain files then serve every asset). The
# one-copy lock lives in the copy (moved there with ZUMBELO_LOCK_DIR, the
# program's variable for tests), so that runs of other programs on this
# machine never meet ours; the cases of the lock's real places make those
# their own (own_lock_places).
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
# device, stdout and stderr kept in the copy. The one-copy lock lives in the
# folder given (the copy's own by default).
start_game() {
  GAME_STATUS=""
  (cd "$GAME_DIR" && exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ZUMBELO_LOCK_DIR="${1:-$GAME_DIR/run}" \
    ./zumbelo >out.txt 2>err.txt) &
  GAME_PID=$!
}

# Ends the case as skipped, saying why.
skip_case() {
  note "$1: nothing to test"
  exit 77
}

# Runs the case again in a mount namespace of its own (unshare), where the
# mounts it makes live and go with it; skipped where the machine refuses one.
# Returns inside the namespace.
in_own_mount_namespace() {
  [ -n "${E2E_OWN_MOUNTS:-}" ] && return 0
  unshare --mount --propagation private true 2>/dev/null || skip_case "this machine refuses a mount namespace"
  E2E_OWN_MOUNTS=1 exec unshare --mount --propagation private bash "$here/cases.sh" "${E2E_ARGS[@]}"
}

# The one-copy lock's real places made the case's own, for the cases that
# start the program without ZUMBELO_LOCK_DIR: the case runs in a mount
# namespace of its own in which /tmp and /run/user are empty (no
# /run/user/<uid>), and the user database gives the user the home
# LOCK_HOME, a folder of the case's, that exists only with "home"
# (own_lock_places home|no_home). So the player's /tmp/zumbelo-<uid>,
# runtime folder and home are never seen nor touched. Skipped where no such
# namespace can be made.
LOCK_HOME=""
own_lock_places() {
  in_own_mount_namespace
  local uid places="$E2E_WORK/${E2E_CASE}.places" keep=() path top
  uid=$(id -u)
  rm -rf "$places"
  mkdir -p "$places"
  LOCK_HOME="$places/home"
  [ "$1" = home ] && mkdir -m 755 "$LOCK_HOME"
  # The X server's cookie and socket, and the run's own folders, may lie in
  # the real /tmp: the cookie is copied, the rest is mounted back.
  if [ -f "${XAUTHORITY:-$HOME/.Xauthority}" ]; then
    cp "${XAUTHORITY:-$HOME/.Xauthority}" "$places/Xauthority" || die "cannot copy the X cookie"
    export XAUTHORITY="$places/Xauthority"
  fi
  for path in /tmp/.X11-unix "$E2E_STAGE" "$E2E_WORK" "$E2E_ASSETS" "$E2E_SCREENS" "$here" \
    "${E2E_LOOK:-}" "${E2E_CLOSER:-}" "${E2E_PACKER:-}"; do
    case $path in /tmp/?*)
      top=${path#/tmp/}
      keep+=("${top%%/*}")
      ;;
    esac
  done
  # From inside the real /tmp, which its names still reach once covered.
  (cd /tmp && mount -t tmpfs -o mode=1777 zumbelo-e2e-tmp /tmp && for top in "${keep[@]}"; do
    [ -d "./$top" ] || continue
    mkdir -p "/tmp/$top" && mount --bind "./$top" "/tmp/$top" || exit 1
  done) || skip_case "no /tmp of the case's own"
  if [ -d /run/user ]; then
    mount -t tmpfs -o mode=755 zumbelo-e2e-run /run/user || skip_case "no /run/user of the case's own"
  else
    mount -t tmpfs -o mode=755 zumbelo-e2e-run /run && mkdir -m 755 /run/user || skip_case "no /run of the case's own"
  fi
  awk -F: -v OFS=: -v uid="$uid" -v home="$LOCK_HOME" '$3 == uid { $6 = home } 1' /etc/passwd >"$places/passwd"
  mount --bind "$places/passwd" /etc/passwd || skip_case "no user database of the case's own"
  [ "$(getent passwd "$uid" | cut -d: -f6)" = "$LOCK_HOME" ] ||
    skip_case "the user database does not give the case's home"
}

# Starts the program in the copy with the one-copy lock in its real places
# (no ZUMBELO_LOCK_DIR), with HOME, TMPDIR and XDG_RUNTIME_DIR naming
# folders of the copy (the runtime folder given, else the copy's own), none
# of which moves the lock.
start_in_lock_place() {
  mkdir -p "$GAME_DIR/home" "$GAME_DIR/tmp"
  (cd "$GAME_DIR" && exec env -u ZUMBELO_LOCK_DIR HOME="$GAME_DIR/home" TMPDIR="$GAME_DIR/tmp" \
    XDG_RUNTIME_DIR="${1:-$GAME_DIR/run}" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ./zumbelo >out.txt 2>err.txt) &
  GAME_PID=$!
}

# With a first copy running (the current one), a second copy from a copy of
# the game of its own, started with <starter>, is refused with the
# double-start report and status 255, and the first runs on.
expect_second_refused() {
  local starter=$1 first_pid=$GAME_PID first_win=$GAME_WIN first_dir=$GAME_DIR
  setup_game "${first_dir##*/}_second"
  note "a second copy, which must be refused"
  "$starter"
  GAME_WIN=$first_win
  wait_exit
  expect_status 255 "the second copy"
  expect_report "ソフトが二重起動されている可能性があります。"
  GAME_DIR=$first_dir GAME_PID=$first_pid GAME_WIN=$first_win
  running || die "the first copy ended with the second"
}

running() { [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; }

# --- Waiting ---------------------------------------------------------------

# wait_until <what> <seconds> <test> [args]: runs the test until it holds,
# with a short pause between tries. A test that looks at the window takes
# its own picture (look), and every test says in SEEN what it found. On the
# deadline, or when the program ends without the test holding once more
# after its end, the case fails with what was seen last and the last picture
# of the window.
wait_until() {
  local what=$1 secs=$2
  shift 2
  local deadline=$((SECONDS + secs))
  SEEN="nothing yet"
  until "$@"; do
    [ $SECONDS -lt $deadline ] || die "no $what within $secs s; last seen: $SEEN$(keep_probe)"
    if ! running; then
      "$@" && return 0
      die "the program ended while waiting for $what; last seen: $SEEN$(keep_probe)"
    fi
    sleep 0.05
  done
}

PROBE=""      # the last picture of the window (PPM)
PROBE_SUM=""  # its checksum
PROBE_PREV="" # the checksum of the picture before it
ANSWERS=()    # the answers to the questions about it

# look [<reference.ppm>] [question...]: takes a picture of the window and
# answers the questions about it (see look_window.c), in ANSWERS.
look() {
  local reference=""
  case ${1:-} in *.ppm)
    reference=$1
    shift
    ;;
  esac
  PROBE="$GAME_DIR/probe.ppm"
  PROBE_PREV=$PROBE_SUM
  PROBE_SUM=""
  ANSWERS=()
  local out
  if ! out=$("$E2E_LOOK" "$GAME_WIN" "$PROBE" ${reference:+"$reference"} sum "$@"); then
    SEEN="no picture of the window"
    return 1
  fi
  mapfile -t ANSWERS <<<"$out"
  PROBE_SUM=${ANSWERS[0]}
  ANSWERS=("${ANSWERS[@]:1}")
}

# Keeps the last picture of the window beside the screenshots, for a
# failure's report.
keep_probe() {
  local file="$E2E_SCREENS/failure-${E2E_CASE:-case}-window.png"
  [ -s "$PROBE" ] && convert "$PROBE" "$file" 2>/dev/null && echo "; the window: $file"
}

# The game's main window (the report boxes are not found by this search).
window_found() {
  GAME_WIN=$(xdotool search --name '^Zumbelo$' 2>/dev/null | head -1)
  SEEN="no window titled Zumbelo"
  [ -n "$GAME_WIN" ]
}
wait_window() { wait_until "game window" "${1:-$WAIT}" window_found; }

focus() {
  timeout "$WAIT" xdotool windowfocus --sync "$GAME_WIN" 2>/dev/null || note "the window did not take the focus"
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
# Enter (the box's OK) as a player would. Sets GAME_STATUS; fails on the
# deadline with the boxes still open.
wait_exit() {
  local secs=${1:-$WAIT}
  local deadline=$((SECONDS + secs)) box
  while running; do
    if [ $SECONDS -ge $deadline ]; then
      die "the program did not end within $secs s; report boxes open: $(report_boxes | tr '\n' ' ')"
    fi
    if [ -s "$GAME_DIR/err.txt" ]; then
      for box in $(report_boxes); do
        xdotool key --window "$box" Return 2>/dev/null
      done
    fi
    sleep 0.1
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

# The signed 64-bit little-endian score of place p, mode m in save.dat.
saved_score() {
  local file=$1 place=$2 mode=$3
  od -An -t d8 -j $((10 + 8 * (3 * place + mode))) -N 8 "$file" | tr -d ' '
}

# save.dat is whole (970 bytes, its magic) and holds a score above 0 for
# place p, mode m.
save_holds_score() {
  local file="$GAME_DIR/save.dat" size score
  size=$(stat -c %s "$file" 2>/dev/null)
  score=$(saved_score "$file" "$1" "$2" 2>/dev/null)
  SEEN="save.dat of ${size:-no} bytes, magic $(head -c 8 "$file" 2>/dev/null | od -An -c | tr -s ' '), score ${score:-none}"
  [ "$size" = 970 ] && [ "$(head -c 8 "$file")" = SAVEZBG0 ] && [ "${score:-0}" -gt 0 ]
}

# --- Pictures --------------------------------------------------------------

# The colour of one pixel of an image as "r,g,b".
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r+.5)],%[fx:int(255*p{$2,$3}.g+.5)],%[fx:int(255*p{$2,$3}.b+.5)]" info: 2>/dev/null
}

# Within <tolerance> (default 12) per channel.
same_colour() {
  local IFS=, tolerance=${3:-12}
  local r1 g1 b1 r2 g2 b2
  read -r r1 g1 b1 <<<"$1"
  read -r r2 g2 b2 <<<"$2"
  local d
  for d in $((r1 - r2)) $((g1 - g2)) $((b1 - b2)); do
    [ "${d#-}" -le "$tolerance" ] || return 1
  done
}

# Pixels of colour <r,g,b> (within a small distance) in the rectangle
# x, y, w, h of an image file.
count_colour() {
  local file=$1 x=$2 y=$3 w=$4 h=$5 colour=$6
  convert "$file" -crop "${w}x${h}+${x}+${y}" +repage -fuzz 4% \
    -fill 'rgb(255,0,255)' -opaque "rgb($colour)" -fill black +opaque 'rgb(255,0,255)' \
    -format '%[fx:int(mean.b*w*h+.5)]' info:
}

# The window's picture stands still: two pictures in a row are the same.
screen_still() {
  look "$@" || return 1
  SEEN="a picture still changing"
  [ "$PROBE_SUM" = "$PROBE_PREV" ]
}

# The window shows a still picture other than <checksum>.
screen_answered() {
  screen_still || return 1
  SEEN="the picture from before the key"
  [ "$PROBE_SUM" != "$1" ]
}

# A menu screen, still and with no fade over it: its bottom left corner has
# the title background's own colour (also the first sign that loading is
# over, the loading screen being black there).
MENU_COLOUR=""
menu_shown() {
  [ -n "$MENU_COLOUR" ] || MENU_COLOUR=$(pixel "$E2E_ASSETS/texture/titlebackground.png" 5 600)
  screen_still pixel 5 600 || return 1
  local got=${ANSWERS[0]}
  SEEN="pixel (5,600) $got, the title background has $MENU_COLOUR"
  same_colour "$got" "$MENU_COLOUR" 1
}
wait_menu() { wait_until "${1:-menu screen}" "${2:-$WAIT}" menu_shown; }

# The play screen, told from the mode's empty frame (PLAY_FRAME, a PPM made
# by wait_first_pair): the columns of the well (1 to 10) that hold a piece
# above row 8, whether the next-pair box holds a pair, whether a fade lies
# over the screen (its bottom right corner differs from the frame) and
# whether a white banner (pause, game over) is up. Sets PLAY_COLUMNS and
# PLAY_STATE: paused, over, countdown (the next pair on its way to the
# spawn), falling (a pair under the player's keys, or just landed), other (a
# fade, or another screen). PLAY_SPAWN is 1 while something lies in the
# spawn place above the well (y 0 to 40 of columns 5 and 6): a pair that
# has just come, or the preview of the next one arriving there.
# Further questions about the same picture may be given; their answers
# follow in ANSWERS from index 14.
PLAY_FRAME=""
read_play() {
  local questions=() column
  PLAY_STATE=""
  PLAY_COLUMNS=""
  PLAY_SPAWN=0
  # A column from the top of the screen down to y 416, above row 8: a pair
  # that lands on the start rows, even upright, leaves nothing there.
  for column in 1 2 3 4 5 6 7 8 9 10; do questions+=(differ $((64 * column - 32)) 0 64 416 8); done
  look "$PLAY_FRAME" "${questions[@]}" differ 760 405 120 55 8 differ 1275 715 1 1 2 \
    count 60 370 590 95 255,255,255 16 differ 288 0 128 40 8 "$@" || return 1
  local box=${ANSWERS[10]} faded=${ANSWERS[11]} white=${ANSWERS[12]} spawn=${ANSWERS[13]}
  [ "$spawn" -ge 1000 ] && PLAY_SPAWN=1
  for column in 1 2 3 4 5 6 7 8 9 10; do
    [ "${ANSWERS[$((column - 1))]}" -ge 500 ] && PLAY_COLUMNS="$PLAY_COLUMNS $column"
  done
  PLAY_COLUMNS=${PLAY_COLUMNS# }
  if [ "$faded" -ne 0 ]; then
    PLAY_STATE=other
  elif [ "$white" -gt 3000 ]; then
    PLAY_STATE=paused
    [ "$box" -lt 500 ] && PLAY_STATE=over
  elif [ "$box" -lt 500 ]; then
    PLAY_STATE=countdown
  else
    PLAY_STATE=falling
  fi
  SEEN="play screen $PLAY_STATE (columns ${ANSWERS[*]:0:10}; box $box; $white white in the banner; spawn $spawn), pieces in columns [$PLAY_COLUMNS]"
}

# The play screen in one of the given states.
play_state_in() {
  read_play || return 1
  local state
  for state in "$@"; do
    [ "$PLAY_STATE" = "$state" ] && return 0
  done
  return 1
}

# A pair falling; with a count, only once the picture has changed that many
# times since the count was reset (the pair falls a little in every frame,
# so a few changes show that the game has read the keys sent before).
CHANGES=0
pair_falling() {
  read_play || return 1
  [ "$PROBE_SUM" != "$PROBE_PREV" ] && CHANGES=$((CHANGES + 1))
  [ "$PLAY_STATE" = falling ] && [ $CHANGES -ge "${1:-0}" ]
}

# A pair falling in exactly the given columns ("5 6"), with pair_falling's
# count.
pair_in() { pair_falling "${2:-0}" && [ "$PLAY_COLUMNS" = "$1" ]; }

# The first pair of a game falling from its spawn in the two middle columns,
# on the frame of mode <n> (1 to 3): the fade is over and the countdown run
# out, so the pair takes the player's keys.
wait_first_pair() {
  PLAY_FRAME="$GAME_DIR/frame$1.ppm"
  convert "$E2E_ASSETS/texture/frame$1.png" -alpha off "$PLAY_FRAME" || die "cannot read frame$1.png"
  wait_until "first pair falling from the spawn" "$WAIT" pair_in "5 6"
}

# Screenshot <name>: saved into E2E_SCREENS, checked for the window's
# 1280 x 720 size and for drawn content (many colours, not one flat fill).
shot() {
  local name=$1 file="$E2E_SCREENS/$1.png"
  import -window "$GAME_WIN" "$file" 2>/dev/null || {
    fail "cannot take the screenshot $name"
    return 1
  }
  local size colours
  read -r size colours < <(convert "$file" -format '%wx%h %k' info:)
  [ "$size" = 1280x720 ] || fail "screenshot $name is $size, not 1280x720"
  [ "$colours" -gt 200 ] || fail "screenshot $name looks blank ($colours colours)"
  note "screenshot $name: $size, $colours colours"
}

# The last picture of the window kept as screenshot <name>.
keep_shot() {
  convert "$PROBE" "$E2E_SCREENS/$1.png" && note "screenshot $1"
}

# --- Keys ------------------------------------------------------------------

# Sends key presses to the window without waiting for an answer: for keys
# that end the program or bring up a report, and for the play keys, whose
# answer the caller waits for. Presses of several keys go 200 ms apart (a
# delay given for one key is spent after it too).
send_keys() {
  local spacing=()
  [ $# -gt 1 ] && spacing=(--delay 200)
  xdotool key --window "$GAME_WIN" "${spacing[@]}" "$@" || die "xdotool key $*"
}
hold_key() { xdotool keydown --window "$GAME_WIN" "$1" || die "xdotool keydown $1"; }
release_key() { xdotool keyup --window "$GAME_WIN" "$1" || die "xdotool keyup $1"; }

# Presses each key once on a menu screen and waits until the screen has
# answered it: another picture, standing still. A menu screen changes only
# on a key, so the answer shows that the key was taken before the next one
# is pressed.
press() {
  local key before
  for key in "$@"; do
    wait_until "still screen before $key" "$WAIT" screen_still
    before=$PROBE_SUM
    send_keys "$key"
    wait_until "answer to $key" "$WAIT" screen_answered "$before"
  done
}

# press, for the first key after a fade: the menus take no key in the two
# frames that end a fade, and a picture cannot tell those frames from the
# ones after. So a key the screen has not answered within 5 s is pressed
# again. The game takes a key only in a frame after one without it, and
# shows what it did in that frame, so no press is taken twice.
press_after_fade() {
  local key=$1 before deadline
  wait_until "still screen before $key" "$WAIT" screen_still
  before=$PROBE_SUM
  for _ in 1 2 3 4 5 6; do
    send_keys "$key"
    deadline=$((SECONDS + 5))
    while [ $SECONDS -lt $deadline ]; do
      screen_answered "$before" && return 0
      running || die "the program ended while waiting for an answer to $key"
      sleep 0.05
    done
  done
  die "no answer to $key in 6 presses; last seen: $SEEN$(keep_probe)"
}

# steer <key> <columns> [<key> <columns>]...: steers the pair that has just
# come to the spawn columns (5 6) step by step: each key, then the columns
# the pair must be seen in (the same as before for a key that cannot move
# it: then a few changed pictures show that the key was read).
#
# On a busy machine a pair may land before its steps are done, and the next
# key would go to the next pair's countdown, when nothing takes it, or to
# the next pair itself. A step that sees this (see steered) starts the steps
# over on the next pair, once the game has drawn a few frames more: in the
# spawn columns as it is, or when it took the key, after the opposite key
# has brought it back there. After STEER_PAIRS pairs the case fails, saying
# where each was lost. No step may bring a pair back to the spawn columns.
STEER_PAIRS=3
steer() {
  local pair i next key columns before back what lost=""
  for pair in $(seq 1 "$STEER_PAIRS"); do
    before="5 6"
    LEFT_SPAWN=0
    for ((i = 1; i < $#; i += 2)); do
      key=${!i}
      next=$((i + 1))
      columns=${!next}
      send_keys "$key"
      CHANGES=0
      NEXT_PAIR=0
      what="pair moved from columns [$before] to [$columns] by $key"
      [ "$columns" = "$before" ] && what="pair still in columns [$columns] after $key"
      wait_until "$what (pair $pair${lost:+; $lost})" "$WAIT" steered "$before" "$columns"
      [ "$NEXT_PAIR" -eq 1 ] && break
      before=$columns
    done
    [ "$NEXT_PAIR" -eq 0 ] && return 0
    lost="${lost:+$lost; }pair $pair lost at step $(((i + 1) / 2)) ($key, [$before] to [$columns]), seen: $SEEN"
    CHANGES=0
    wait_until "next pair falling ($lost)" "$WAIT" pair_falling 3
    if [ "$PLAY_COLUMNS" != "5 6" ]; then
      lost="$lost; the next pair took $key: $SEEN"
      case $key in
        Left) back=Right ;;
        Right) back=Left ;;
        z) back=x ;;
        x) back=z ;;
        *) die "no opposite of the steering key $key" ;;
      esac
      send_keys "$back"
      CHANGES=0
      wait_until "next pair back in the spawn columns by $back ($lost)" "$WAIT" pair_in "5 6"
    fi
    note "steering starts over: $lost"
  done
  die "every one of $STEER_PAIRS pairs was lost before its steps were done: $lost$(keep_probe)"
}

# A steering step's wait: the pair in <columns> (after 3 changed pictures
# when they are <before>), or a sign that the key went to the next pair or
# to none (NEXT_PAIR set to 1): the next pair's countdown; something in the
# spawn place once the pair steered has been seen out of it (LEFT_SPAWN); a
# pair in columns other than the step's two, in the spawn place or the
# spawn columns; the pair still where it was 10 changed pictures after a
# key that moves it.
steered() {
  local before=$1 columns=$2 left=$LEFT_SPAWN changes=0
  [ "$columns" = "$before" ] && changes=3
  if pair_in "$columns" $changes; then
    [ "$PLAY_SPAWN" -eq 0 ] && LEFT_SPAWN=1
    return 0
  fi
  [ -n "$PLAY_STATE" ] || return 1
  [ "$PLAY_SPAWN" -eq 0 ] && LEFT_SPAWN=1
  NEXT_PAIR=1
  [ "$PLAY_STATE" = countdown ] && return 0
  [ "$PLAY_SPAWN" -eq 1 ] && [ "$left" -eq 1 ] && return 0
  if [ "$PLAY_STATE" = falling ] && [ -n "$PLAY_COLUMNS" ]; then
    [ "$PLAY_COLUMNS" != "$before" ] && [ "$PLAY_COLUMNS" != "$columns" ] &&
      { [ "$PLAY_SPAWN" -eq 1 ] || [ "$PLAY_COLUMNS" = "5 6" ]; } && return 0
    [ "$PLAY_COLUMNS" = "$before" ] && [ "$columns" != "$before" ] && [ "$CHANGES" -ge 10 ] && return 0
  fi
  NEXT_PAIR=0
  return 1
}

# --- Checks ----------------------------------------------------------------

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

# Screenshot <name> has at least <n> pixels of <colour> in the rectangle.
expect_colour_in() {
  local name=$1 x=$2 y=$3 w=$4 h=$5 colour=$6 n=${7:-50} got
  got=$(count_colour "$E2E_SCREENS/$name.png" "$x" "$y" "$w" "$h" "$colour")
  [ "$got" -ge "$n" ] || fail "$name: only $got pixels of ($colour) in ${w}x${h}+${x}+${y}"
}
