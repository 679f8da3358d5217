#!/usr/bin/env bash
# The end-to-end cases: `cases.sh <case>` runs one of them on the X server
# that the driver (run.sh) has started. Each plays the real program in its own
# copy of the staged game, through key presses to its window, and exits 0
# when every check held.
here=$(cd "${0%/*}" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"

HIGHLIGHT=80,200,255
GOLD=252,176,63

# Items of the main menu, the mode and the ranking menus: MediumFont lines
# from y 300 in steps of 50.
item_rect() { echo "300 $((300 + 50 * $1)) 680 44"; }
expect_highlight() {
  local name=$1 item=$2
  # shellcheck disable=SC2046
  expect_colour_in "$name" $(item_rect "$item") "$HIGHLIGHT" 100
}

# Pauses the game. Tab is taken only while no new pair waits at its spawn,
# so it is sent while a pair falls; when the pair lands first and the next
# one's countdown takes the key, it is sent again to the next pair.
pause_game() {
  local try
  for try in 1 2 3 4 5; do
    wait_until "falling pair to pause" "$WAIT" play_state_in falling
    send_keys Tab
    wait_until "pause, or the next pair's countdown" "$WAIT" play_state_in paused countdown
    [ "$PLAY_STATE" = paused ] && return 0
  done
  die "Tab was not taken while any of $try pairs fell"
}

# The paused game stands still: every picture for half a second is the one
# the pause showed.
expect_still() {
  local paused=$PROBE_SUM start=${EPOCHREALTIME/./}
  while [ $((${EPOCHREALTIME/./} - start)) -lt 500000 ]; do
    look || die "no picture of the paused game"
    [ "$PROBE_SUM" = "$paused" ] || {
      fail "the paused game moved$(keep_probe)"
      return
    }
    sleep 0.05
  done
}

# Starts the game (with start_game, or the starter given) and waits for its
# title screen.
launch() {
  "${1:-start_game}"
  wait_window
  focus
  wait_menu "title screen" 60
}

# The screen of a game in progress shows the mode's frame at its corners.
expect_frame() {
  local name=$1 frame=$2
  expect_texture_at "$name" "$E2E_ASSETS/texture/frame$frame.png" 5 5
  expect_texture_at "$name" "$E2E_ASSETS/texture/frame$frame.png" 1275 715
}

# Title to every menu, every ranking, each animal set with each mode, moves,
# turns, drops, pause and resume, quitting to the title, and ending from the
# main menu with status 0.
case_menus() {
  setup_game menus
  launch
  shot title
  expect_texture_at title "$E2E_ASSETS/texture/titlebackground.png" 5 600
  press Return
  shot main_menu
  expect_highlight main_menu 0
  press Down
  shot main_menu_ranking
  expect_highlight main_menu_ranking 1
  press Return
  shot ranking_menu
  expect_highlight ranking_menu 0
  local mode
  for mode in 0 1 2; do
    local names=(easy normal hard)
    press Return
    shot "ranking_${names[$mode]}_empty"
    # Place 1 in its gold: the heading, ten rows, "Enterキーで戻る".
    expect_colour_in "ranking_${names[$mode]}_empty" 200 258 880 30 "$GOLD" 100
    press Return
    [ $mode -lt 2 ] && press Down
  done
  press Down Return # 戻る: the main menu with ハイスコアランキング highlighted
  shot main_menu_back
  expect_highlight main_menu_back 1
  press Up Return
  shot animal_select
  press x # back to the main menu
  shot main_menu_from_animals
  expect_highlight main_menu_from_animals 0
  # おしまい
  press Down Down
  send_keys Return
  wait_exit
  expect_status 0 "ending from the main menu"
  [ -s "$GAME_DIR/save.dat" ] || fail "no save.dat after the run"
}

# Each animal set with each mode (set i with mode i): the rules, a game with
# moves, turns and a drop, pause and resume, quitting to the title.
case_play() {
  setup_game play
  launch
  press Return
  local set
  for set in 0 1 2; do
    press Return
    for _ in $(seq 1 $set); do press Down; done
    press Return
    [ $set -eq 0 ] && shot mode_select
    for _ in $(seq 1 $set); do press Down; done
    [ $set -eq 2 ] && shot mode_select_hard && expect_highlight mode_select_hard 2
    press Return
    [ $set -eq 0 ] && shot rules
    send_keys Return
    wait_first_pair $((set + 1))
    # Two steps left, a turn each way and back, one to the right. Hard's
    # pair lands within a second and a half: a step and a turn. Easy's goes
    # on to the left wall, where a fourth step left cannot move it, and
    # turns there.
    case $set in
      0) steer Left "4 5" Left "3 4" z 3 x "3 4" x 3 Right 4 Left 3 Left 2 Left 1 Left 1 z "1 2" ;;
      1) steer Left "4 5" Left "3 4" z 3 x "3 4" x 3 Right 4 ;;
      2) steer Left "4 5" z 4 ;;
    esac
    shot "game_set${set}_mode${set}"
    expect_frame "game_set${set}_mode${set}" $((set + 1))
    if [ $set -eq 0 ]; then
      # A drop: Down held until the pair has landed and the next one's
      # countdown runs.
      hold_key Down
      wait_until "landing of the dropped pair" "$WAIT" play_state_in countdown
      release_key Down
      pause_game
      shot pause
      expect_still
      send_keys Tab # resume
      wait_until "end of the pause" "$WAIT" play_state_in falling countdown
      shot game_resumed
    fi
    pause_game
    send_keys p
    wait_menu "title after quitting the game"
    [ $set -eq 0 ] && shot title_after_quit
    press_after_fade Return
  done
  send_keys Escape
  wait_exit
  expect_status 0 "Escape on the main menu"
}

# A whole game to its end, in Easy with Down held: the score in the ranking
# and in save.dat after the program ended, and the ranking kept by the next
# run. Every Easy game deals the same pairs: the first (kinds 1 and 4) moved
# one column left lands its animal 1 on the start row's animal of its kind,
# so the game scores.
case_game_over() {
  setup_game game_over
  launch
  # The empty Easy ranking first.
  press Return Down Return Return
  shot ranking_easy_before
  # Back to the main menu, then set 1 and Easy.
  press Return Down Down Down Return Up Return Return Return
  finish_easy_game
  wait_menu "ranking, faded in"
  shot ranking_easy_after_game
  wait_until "score in save.dat" "$WAIT" save_holds_score 0 0
  send_keys Escape
  wait_exit
  expect_status 0 "Escape on the ranking"
  local size score
  size=$(stat -c %s "$GAME_DIR/save.dat")
  [ "$size" = 970 ] || fail "save.dat is $size bytes"
  [ "$(head -c 8 "$GAME_DIR/save.dat")" = SAVEZBG0 ] || fail "save.dat lacks its magic"
  score=$(saved_score "$GAME_DIR/save.dat" 0 0)
  note "score of the game: $score"
  [ "$score" -gt 0 ] || fail "save.dat holds no Easy score ($score)"
  [ "$(saved_score "$GAME_DIR/save.dat" 0 1)" = 0 ] || fail "a Normal score appeared"
  [ "$(saved_score "$GAME_DIR/save.dat" 1 0)" = 0 ] || fail "a second Easy score appeared"
  cp "$GAME_DIR/save.dat" "$GAME_DIR/save.first"

  # Again: the ranking is kept.
  launch
  press Return Down Return Return
  shot ranking_easy_kept
  # The score row of place 1 reads as in the first run's ranking.
  local a b
  a=$(convert "$E2E_SCREENS/ranking_easy_after_game.png" -crop 880x30+200+258 +repage ppm:- | md5sum)
  b=$(convert "$E2E_SCREENS/ranking_easy_kept.png" -crop 880x30+200+258 +repage ppm:- | md5sum)
  [ "$a" = "$b" ] || fail "place 1 of the Easy ranking differs in the second run"
  b=$(convert "$E2E_SCREENS/ranking_easy_before.png" -crop 880x30+200+258 +repage ppm:- | md5sum)
  [ "$a" != "$b" ] || fail "place 1 of the Easy ranking still shows the empty row after a game"
  send_keys Escape
  wait_exit
  expect_status 0 "Escape on the second run"
  cmp -s "$GAME_DIR/save.dat" "$GAME_DIR/save.first" || fail "save.dat changed without a game"
}

# From the rules screen of an Easy game to the ranking after its end: the
# first pair moved one column left, then every pair dropped with Down held.
finish_easy_game() {
  send_keys Return
  wait_first_pair 1
  steer Left "4 5"
  hold_key Down
  OVER_SEEN=0
  wait_until "ranking after the game" 120 ranking_after_game
  release_key Down
  [ $OVER_SEEN -eq 1 ] || fail "the game-over banner was not seen"
}

# The ranking that follows the game over: place 1 in gold. On the way, the
# game-over wait is kept as a screenshot: the banner over the well, the
# next-pair box empty.
ranking_after_game() {
  read_play count 200 258 880 30 "$GOLD" 10 || return 1
  if [ $OVER_SEEN -eq 0 ] && [ "$PLAY_STATE" = over ]; then
    OVER_SEEN=1
    keep_shot game_over
  fi
  local gold=${ANSWERS[14]}
  SEEN="$SEEN; $gold gold pixels in place 1"
  [ "$gold" -gt 100 ]
}

# Escape in a game ends the program with status 0, and nothing is saved.
case_escape() {
  setup_game escape
  launch
  press Return Return Return Return
  send_keys Return
  wait_first_pair 1
  steer Left "4 5"
  cp "$GAME_DIR/save.dat" "$GAME_DIR/save.first"
  send_keys Escape
  wait_exit
  expect_status 0 "Escape in a game"
  cmp -s "$GAME_DIR/save.dat" "$GAME_DIR/save.first" || fail "Escape wrote save.dat"
}

# Closing the window ends the program with status 0; a second copy started
# meanwhile reports and ends with 255 while the first runs on.
case_window_close() {
  setup_game window_close
  launch
  second_copy() { start_game "$E2E_WORK/window_close/run"; }
  expect_second_refused second_copy
  press Return
  shot main_menu_after_second
  expect_highlight main_menu_after_second 0
  [ -x "${E2E_CLOSER:-}" ] || die "no window closer built"
  "$E2E_CLOSER" "$GAME_WIN" || die "cannot send the close request"
  wait_exit
  expect_status 0 "closing the window"
}

# --- Damage --------------------------------------------------------------

# Starts the copy and expects a report with <text> and status 255.
expect_fatal() {
  local what=$1 text=$2
  wait_exit "${3:-45}"
  note "$what: status $GAME_STATUS, stderr: $(tr '\n' ' ' <"$GAME_DIR/err.txt" | head -c 300)"
  expect_status 255 "$what"
  [ -n "$text" ] && expect_report "$text"
}

# The title, then ゲームスタート: the catalogue is read there.
to_animal_select() {
  launch
  press Return
  send_keys Return
}

# Starts a game with set 0 in Easy.
to_game() {
  launch
  press Return Return Return Return
  send_keys Return
}

case_archive_missing() {
  setup_game archive_missing
  rm -f "$GAME_DIR/data.bin"
  start_game
  expect_fatal "data.bin missing" "data.bin ファイルが見つかりませんでした。"
  expect_report "ゲームを動作させるにはdata.bin のファイルが必要です。"
  [ -e "$GAME_DIR/save.dat" ] && fail "save.dat was made without data.bin"
}

# Whatever the archive holds, the program either plays (the plain files
# serving, when they are there) or ends with a report; never a crash or hang.
archive_outcome() {
  local what=$1
  start_game
  GAME_WIN=""
  wait_until "title or report" 60 title_or_report
  if [ "$OUTCOME" = title ]; then
    if has_plain_assets; then
      note "$what: the plain files served; the game reached its title"
      focus
      send_keys Escape
      wait_exit
      expect_status 0 "$what, ended with Escape"
    else
      fail "$what: the title came up with only a damaged archive to read"
      stop_game
    fi
  else
    expect_fatal "$what" "Zumbelo: "
    has_plain_assets && fail "$what: a report although the plain files are there"
  fi
}

# The program has printed a report or ended (OUTCOME=report), or shows its
# title (OUTCOME=title).
title_or_report() {
  OUTCOME=report
  { [ -s "$GAME_DIR/err.txt" ] || ! running; } && return 0
  OUTCOME=""
  { [ -n "$GAME_WIN" ] || window_found; } && menu_shown && OUTCOME=title
}

case_archive_truncated() {
  setup_game archive_truncated
  if pack_archive "$E2E_ASSETS"; then
    local size
    size=$(stat -c %s "$GAME_DIR/data.bin")
    truncate -s $((size / 2)) "$GAME_DIR/data.bin"
  else
    printf 'DX' >"$GAME_DIR/data.bin"
  fi
  archive_outcome "data.bin truncated"
}

case_archive_junk() {
  setup_game archive_junk
  pack_archive "$E2E_ASSETS" || true
  head -c 200000 /dev/urandom >"$GAME_DIR/data.bin"
  archive_outcome "data.bin of junk"
}

case_archive_other_key() {
  setup_game archive_other_key
  pack_archive "$E2E_ASSETS" --key "NotTheGamesKey1" || {
    note "no packer: nothing to test"
    exit 77
  }
  archive_outcome "data.bin packed with another key"
}

# An asset missing from data.bin and from the plain files: the sound-effect
# report, whichever of the two serves the assets.
case_asset_missing() {
  setup_game asset_missing
  local data="$E2E_WORK/asset_missing_data"
  rm -rf "$data"
  cp -a "$E2E_ASSETS" "$data"
  rm -f "$data/se/get.mp3"
  if [ -x "$E2E_PACKER" ]; then
    "$E2E_PACKER" pack "$data" "$GAME_DIR/data.bin" >/dev/null || die "cannot pack"
  fi
  rm -f "$GAME_DIR/data/se/get.mp3"
  start_game
  expect_fatal "data/se/get.mp3 missing" "効果音データの読み込みに失敗しました。"
  [ -s "$GAME_DIR/save.dat" ] && fail "save.dat was made although loading failed"
}

case_save_corrupt() {
  setup_game save_corrupt
  printf 'SAVEZBGX\x11\x01' >"$GAME_DIR/save.dat"
  start_game
  expect_fatal "save.dat corrupt" "セーブデータの読み込みに失敗しました。
エラー コード0"
  [ "$(head -c 8 "$GAME_DIR/save.dat")" = SAVEZBGX ] || fail "the corrupt save.dat was rewritten"
}

# When we are root, the copy lies where other users can reach it: below a
# folder they cannot enter (a private temporary folder), it moves into a
# folder of root's that anyone may pass through, but no one else list or
# write.
PLAYER_OUTER=""
reachable_copy() {
  setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$GAME_DIR" && return 0
  PLAYER_OUTER=$(mktemp -d /tmp/zumbelo-e2e.XXXXXX) || die "no folder for the player's copy"
  chmod 711 "$PLAYER_OUTER"
  mv "$GAME_DIR" "$PLAYER_OUTER/" || die "cannot move the copy for the player"
  GAME_DIR="$PLAYER_OUTER/${GAME_DIR##*/}"
  note "the player's copy: $GAME_DIR"
}

# start_as <uid> <gid> [<group>]: starts the program in the copy as the user
# of that number (a member of the group too, when one is given), with a
# lock folder and X server cookie of its own in run-<uid>.
start_as() {
  local uid=$1 gid=$2 run="$GAME_DIR/run-$1" groups=(--clear-groups)
  [ -n "${3:-}" ] && groups=(--groups="$3")
  mkdir -p "$run"
  chown "$uid:$gid" "$run"
  chmod 700 "$run"
  cp "${XAUTHORITY:-$HOME/.Xauthority}" "$run/Xauthority"
  chown "$uid" "$run/Xauthority"
  GAME_STATUS=""
  (cd "$GAME_DIR" && exec setpriv --reuid="$uid" --regid="$gid" "${groups[@]}" \
    env HOME="$run" XAUTHORITY="$run/Xauthority" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ZUMBELO_LOCK_DIR="$run" \
    ./zumbelo >out.txt 2>err.txt) &
  GAME_PID=$!
}

# A read-only save.dat: it cannot be opened for updating, so the game's
# write fails at once when loading ends (the write-failure report). Root
# ignores the permission bits, so the game runs as nobody when we are root.
as_player() {
  if [ "$(id -u)" = 0 ]; then
    reachable_copy
    chown -R nobody "$GAME_DIR"
    start_as "$(id -u nobody)" "$(id -g nobody)"
  else
    start_game
  fi
}

case_save_readonly() {
  setup_game save_readonly
  # A score in the file, so that what is kept can be checked.
  write_empty_save "$GAME_DIR/save.dat"
  chmod 444 "$GAME_DIR/save.dat"
  cp "$GAME_DIR/save.dat" "$GAME_DIR/save.first"
  as_player
  expect_fatal "save.dat read-only" "セーブデータの書き込みに失敗しました。
エラー コード0"
  cmp -s "$GAME_DIR/save.dat" "$GAME_DIR/save.first" || fail "the read-only save.dat changed"
}

# What the harness itself writes into the copy, made beforehand, so that it
# can write there in a folder made read-only.
premake_harness_files() {
  (cd "$GAME_DIR" && : >out.txt && : >err.txt && : >probe.ppm && : >frame1.ppm)
}

case_save_readonly_folder() {
  setup_game save_readonly_folder
  premake_harness_files
  chmod 555 "$GAME_DIR"
  as_player
  expect_fatal "save.dat in a read-only folder" "セーブデータの書き込みに失敗しました。
エラー コード0"
  chmod 755 "$GAME_DIR"
  [ -e "$GAME_DIR/save.dat" ] && fail "save.dat appeared in the read-only folder"
}

# An empty table in save.dat's layout, written to the file named.
write_empty_save() {
  printf 'SAVEZBG0\x11\x01' >"$1"
  head -c 960 /dev/zero >>"$1"
}

# From the title screen: an Easy game with the first animal set, played to
# its end; then the wait for its score in save.dat, and Escape on the
# ranking, which ends the program with status 0.
# With a place, the wait is for a score at that place of the ranking.
play_to_saved_score() {
  press Return Return Return Return
  finish_easy_game
  wait_until "score in save.dat" "$WAIT" save_holds_score "${1:-0}" 0
  send_keys Escape
  wait_exit
  expect_status 0 "Escape on the ranking"
}

# A shared installation: the game folder takes no new file, but save.dat
# may be written. A finished game's score is kept, written over save.dat in
# place (the same file, all 970 bytes).
case_save_shared_folder() {
  setup_game save_shared_folder
  write_empty_save "$GAME_DIR/save.dat"
  premake_harness_files
  chmod 555 "$GAME_DIR"
  launch as_player
  # Taken once the player's copy is where it runs (it may have moved).
  local inode
  inode=$(stat -c %i "$GAME_DIR/save.dat")
  play_to_saved_score
  chmod 755 "$GAME_DIR"
  [ "$(stat -c %i "$GAME_DIR/save.dat")" = "$inode" ] || fail "save.dat was replaced, not written over"
  [ "$(stat -c %s "$GAME_DIR/save.dat")" = 970 ] || fail "save.dat is not 970 bytes"
}

# A game folder that a group shares (root's, 0775, not sticky) and two
# players in the group, known by number alone: save.dat, the first player's
# and the group's, keeps its owner, group and mode whoever writes it. The
# second player's score is written over it in place (a new file could not
# be the first player's); the first player still starts, plays, and that
# score replaces save.dat whole, in a new file moved to the group.
FIRST_PLAYER=4201
SECOND_PLAYER=4202
PLAYERS_GROUP=4242
first_player() { start_as $FIRST_PLAYER $FIRST_PLAYER $PLAYERS_GROUP; }
second_player() { start_as $SECOND_PLAYER $SECOND_PLAYER $PLAYERS_GROUP; }
expect_save_owner() {
  local owner
  owner=$(stat -c %u:%g:%a "$GAME_DIR/save.dat")
  [ "$owner" = "$FIRST_PLAYER:$PLAYERS_GROUP:664" ] ||
    fail "$1: save.dat is $owner (owner:group:mode), not $FIRST_PLAYER:$PLAYERS_GROUP:664"
}
case_save_group_folder() {
  if [ "$(id -u)" != 0 ]; then
    note "only root can act as two players: nothing to test"
    exit 77
  fi
  setup_game save_group_folder
  reachable_copy
  write_empty_save "$GAME_DIR/save.dat"
  chown "$FIRST_PLAYER:$PLAYERS_GROUP" "$GAME_DIR/save.dat"
  chmod 664 "$GAME_DIR/save.dat"
  chown "0:$PLAYERS_GROUP" "$GAME_DIR"
  chmod 775 "$GAME_DIR"
  launch second_player
  play_to_saved_score
  expect_save_owner "after the second player's game"
  launch first_player
  play_to_saved_score 1
  expect_save_owner "after the first player's game"
  [ "$(saved_score "$GAME_DIR/save.dat" 0 0)" -gt 0 ] || fail "the second player's score was lost"
  local left
  left=$(cd "$GAME_DIR" && ls -A | grep '^\.zumbelo-')
  [ -z "$left" ] || fail "temporary files left: $left"
}

# save.dat bind-mounted from a file elsewhere, as a container or a sandbox
# maps one file in. Nothing can be renamed over a mount point, so a finished
# game's score is written in place, into the mounted file, and no temporary
# file stays. The case runs again in a mount namespace of its own, where the
# mount lives and goes with it; it is skipped where mounts are refused.
case_save_bind_mount() {
  in_own_mount_namespace
  setup_game save_bind_mount
  local kept="$GAME_DIR/kept.dat"
  write_empty_save "$kept"
  echo covered >"$GAME_DIR/save.dat"
  mount --bind "$kept" "$GAME_DIR/save.dat" || {
    note "bind mounts are refused here: nothing to test"
    exit 77
  }
  launch
  play_to_saved_score
  umount "$GAME_DIR/save.dat" || fail "save.dat was no longer the mount"
  [ "$(saved_score "$kept" 0 0)" -gt 0 ] || fail "the mounted file holds no Easy score"
  [ "$(cat "$GAME_DIR/save.dat")" = covered ] || fail "the file under the mount changed"
  local left
  left=$(cd "$GAME_DIR" && ls -A | grep '^\.zumbelo-')
  [ -z "$left" ] || fail "temporary files left: $left"
}

# A FIFO named save.dat: the save-read report when loading ends, never a
# frozen window waiting on the FIFO.
case_save_fifo() {
  setup_game save_fifo
  mkfifo "$GAME_DIR/save.dat"
  start_game
  expect_fatal "save.dat a FIFO" "セーブデータの読み込みに失敗しました。
エラー コード0"
  [ -p "$GAME_DIR/save.dat" ] || fail "the FIFO was replaced"
}

# --- The player's machine --------------------------------------------------

# No display at all (no DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER): the
# graphics report and status 255, never a game running unseen.
case_no_display() {
  setup_game no_display
  (cd "$GAME_DIR" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
    ZUMBELO_LOCK_DIR="$GAME_DIR/run" ./zumbelo >out.txt 2>err.txt) &
  GAME_PID=$!
  expect_fatal "no display" "グラフィックスの初期化に失敗しました。"
}

# A game folder with an odd name: a byte that is no UTF-8 (0xE9), or a
# backslash, which is a name's own byte on this system and no separator.
# data.bin in it serves the assets, the animal sets' folders and tile images
# are found, and a game starts.
case_odd_path() {
  local variant=$1 folder
  case $variant in
    byte) folder="odd_path_caf"$'\xe9' ;;
    backslash) folder='odd_path_back\slash' ;;
    *) die "no odd path $variant" ;;
  esac
  setup_game "$folder"
  to_game
  wait_first_pair 1
  shot "game_odd_path_$variant"
  expect_frame "game_odd_path_$variant" 1
  send_keys Escape
  wait_exit
  expect_status 0 "Escape in a game from the folder $folder"
}

# Packs <folder> into the archive <file> as another user's: given to nobody
# when we are root, else one that anyone may write.
pack_strangers_archive() {
  local folder=$1 file=$2
  "$E2E_PACKER" pack "$folder" "$file" >/dev/null || die "cannot pack the stranger's archive"
  if [ "$(id -u)" = 0 ]; then
    chown nobody "$file"
    chmod 644 "$file"
  else
    chmod 666 "$file"
  fi
}

# An archive named after a folder above the game, packed with the game's key
# by another user (or one that others may write): passed over as if absent,
# so the game's own data.bin serves. Used, it would serve every asset, here
# with a red title background.
case_stranger_archive() {
  [ -x "$E2E_PACKER" ] || {
    note "no packer: nothing to test"
    exit 77
  }
  setup_game stranger/game
  local above="$E2E_WORK/stranger" assets="$E2E_WORK/stranger_assets"
  rm -rf "$assets"
  mkdir -p "$assets/game"
  cp -a "$E2E_ASSETS" "$assets/game/data"
  convert -size 1280x720 xc:red "PNG32:$assets/game/data/texture/titlebackground.png"
  pack_strangers_archive "$assets" "$above.bin"
  launch
  send_keys Escape
  wait_exit
  expect_status 0 "Escape on the title"
  rm -f "$above.bin"
}

# The game's own data.bin, alone, writable by everyone (as a partition
# mounted with open permissions shows it) or owned by another user (an
# install unpacked by root keeps the packer's owner): it serves every asset,
# the game's folder being as much the game's as the program in it.
case_own_archive() {
  local variant=$1
  setup_game "own_archive_$variant"
  pack_archive "$E2E_ASSETS" || {
    note "no packer: nothing to test"
    exit 77
  }
  case $variant in
    open_mode) chmod 666 "$GAME_DIR/data.bin" ;;
    other_owner)
      [ "$(id -u)" = 0 ] || {
        note "only root gives a file away: nothing to test"
        exit 77
      }
      chown nobody "$GAME_DIR/data.bin"
      ;;
  esac
  launch
  send_keys Escape
  wait_exit
  expect_status 0 "Escape on the title"
}

# The player's Animal is a link to a sticky folder open to all that holds
# the player's own sets, and another user (or, without root, a file that
# anyone may write) has put <set>.bin beside the first set's folder there:
# an archive whose Parts.png is of the wrong size. By its path's text it
# lies below the game, but it really lies outside it, so it is passed over
# and a game with that set plays its own tiles. Used, it would end the game
# with the animal-data report 6.
case_linked_sets() {
  [ -x "$E2E_PACKER" ] || {
    note "no packer: nothing to test"
    exit 77
  }
  setup_game linked_sets
  local shared="$E2E_WORK/linked_sets_shared" stranger="$E2E_WORK/linked_sets_stranger" set
  rm -rf "$shared" "$stranger"
  mkdir -p "$shared" "$stranger"
  chmod 1777 "$shared"
  mv "$GAME_DIR/Animal/"* "$shared/" || die "cannot move the sets"
  { rmdir "$GAME_DIR/Animal" && ln -s "$shared" "$GAME_DIR/Animal"; } || die "cannot link Animal"
  # The folder of the first set in the list, the one to_game plays.
  set=$(iconv -f UTF-16 -t UTF-8 "$shared/list.txt" | head -n 1 | tr -d '\r')
  { [ -n "$set" ] && [ -f "$shared/$set/Parts.png" ]; } || die "no first set in the staged list"
  convert -size 768x65 xc:red "PNG32:$stranger/Parts.png"
  pack_strangers_archive "$stranger" "$shared/$set.bin"
  to_game
  wait_first_pair 1
  shot game_linked_sets
  expect_frame game_linked_sets 1
  send_keys Escape
  wait_exit
  expect_status 0 "Escape in a game with the set $set"
}

# The one-copy lock's real places, with no runtime folder /run/user/<uid>:
# the temporary place /tmp/zumbelo-<uid> taken first by someone else, as a
# symbolic link to elsewhere (link) or another user's folder (other_user);
# or a lock file of another user's, held, in it and in the folder that
# XDG_RUNTIME_DIR names, which anyone may write (others_file). None of them
# is used, so no one else can keep the game from starting: it starts, and
# leaves nothing of its own there nor in the folders its environment names.
# Nor can anyone switch the lock off: a second copy is refused, the two
# meeting in the folder in the player's home.
case_lock_folder_taken() {
  local variant=$1
  own_lock_places home
  setup_game "lock_folder_$variant"
  local place="/tmp/zumbelo-$(id -u)" shared="$GAME_DIR/shared" elsewhere="$GAME_DIR/elsewhere"
  mkdir -p "$shared" "$elsewhere"
  chmod 1777 "$shared"
  case $variant in
    link) ln -s "$elsewhere" "$place" ;;
    other_user)
      mkdir "$place"
      chown nobody "$place"
      ;;
    others_file)
      mkdir -m 700 "$place"
      # Held by this shell for as long as the case runs.
      exec 8>"$shared/Zumbelo.lock" 9>"$place/Zumbelo.lock"
      chown nobody "$shared/Zumbelo.lock" "$place/Zumbelo.lock"
      flock -n 8 && flock -n 9 || die "cannot hold the stranger's lock files"
      ;;
  esac
  first_copy() { start_in_lock_place "$GAME_DIR/shared"; }
  launch first_copy
  expect_second_refused start_in_lock_place
  [ -f "$LOCK_HOME/.zumbelo/Zumbelo.lock" ] || fail "no lock file in the home"
  send_keys Escape
  wait_exit
  expect_status 0 "Escape on the title"
  [ -z "$(ls -A "$elsewhere")" ] || fail "the lock was made through the link"
  [ -z "$(ls -A "$GAME_DIR/tmp")" ] || fail "the lock was made in TMPDIR"
  [ -z "$(find "$shared" -mindepth 1 ! -user nobody)" ] || fail "the lock was made in XDG_RUNTIME_DIR"
  [ -L "$place" ] || [ -z "$(find "$place" -mindepth 1 ! -user nobody)" ] ||
    fail "the lock was made in another user's folder"
}

# A copy started before the runtime folder /run/user/<uid> appeared and one
# started after meet, here with no home: in the temporary folder, which the
# first made while it found no runtime folder.
case_lock_runtime_appears() {
  own_lock_places no_home
  setup_game lock_runtime_appears
  launch start_in_lock_place
  mkdir -m 700 "/run/user/$(id -u)"
  expect_second_refused start_in_lock_place
  send_keys Escape
  wait_exit
  expect_status 0 "Escape on the title"
}

# No place for the lock: no runtime folder, no home, and another user's
# temporary folder. The game starts all the same, and says so in one line
# on stderr.
case_lock_nowhere() {
  own_lock_places no_home
  setup_game lock_nowhere
  mkdir "/tmp/zumbelo-$(id -u)"
  chown nobody "/tmp/zumbelo-$(id -u)"
  launch start_in_lock_place
  send_keys Escape
  wait_exit
  expect_status 0 "Escape on the title"
  local line="Zumbelo: the one-copy lock could be taken nowhere; this copy runs without it"
  [ "$(grep -cxF -- "$line" "$GAME_DIR/err.txt")" = 1 ] ||
    fail "stderr does not say once that the game runs without the lock: $(head -c 400 "$GAME_DIR/err.txt")"
}

# Animal/list.txt damaged: code 0 missing, 1 no byte-order mark, 2 no line
# end, 3 an odd number of line ends.
case_list_damage() {
  local variant=$1 code
  setup_game "list_$variant"
  local list="$GAME_DIR/Animal/list.txt"
  case $variant in
    missing) rm -f "$list"; code=0 ;;
    no_mark) printf 'forest\r\nx\r\n' | iconv -f UTF-8 -t UTF-16LE >"$list"; code=1 ;;
    no_line_end) printf '\xff\xfe'  >"$list"; printf 'forest' | iconv -f UTF-8 -t UTF-16LE >>"$list"; code=2 ;;
    odd) { printf '\xff\xfe'; printf 'forest\r\nもり\r\nsea\r\n' | iconv -f UTF-8 -t UTF-16LE; } >"$list"; code=3 ;;
  esac
  to_animal_select
  expect_fatal "Animal/list.txt $variant" "アニマルデータの読み込みに失敗しました。
エラー コード$code"
}

case_set_missing() {
  setup_game set_missing
  rm -rf "$GAME_DIR/Animal/sea"
  to_animal_select
  expect_fatal "a set folder missing" "アニマルデータの読み込みに失敗しました。
エラー コード4"
  # The box with the tested path comes first.
  local path_line code_line
  path_line=$(grep -n "Animal/sea" "$GAME_DIR/err.txt" | head -1 | cut -d: -f1)
  code_line=$(grep -n "エラー コード4" "$GAME_DIR/err.txt" | head -1 | cut -d: -f1)
  if [ -z "$path_line" ] || [ "$path_line" -ge "$code_line" ]; then
    fail "the missing folder's path is not reported before the code"
  fi
}

case_parts_size() {
  setup_game parts_size
  convert -size 768x65 xc:red "PNG32:$GAME_DIR/Animal/forest/Parts.png"
  launch
  # The catalogue is read, then the game starts with the set.
  press Return Return Return Return
  send_keys Return
  expect_fatal "Parts.png of 768 x 65" "アニマルデータの読み込みに失敗しました。
エラー コード6"
}

case_background_junk() {
  setup_game background_junk
  mkdir -p "$GAME_DIR/background-image"
  echo "not a picture" >"$GAME_DIR/background-image/background.png"
  to_game
  wait_first_pair 1
  shot game_background_junk
  expect_frame game_background_junk 1
  send_keys Escape
  wait_exit
  expect_status 0 "Escape after the junk background"
}

name=${1:?usage: cases.sh <case>}
E2E_ARGS=("$@")
shift
E2E_CASE=$(echo "$name${*:+ $*}" | tr ' ' '_')
# The pictures of an earlier failure of this case would mislead.
rm -f "$E2E_SCREENS/failure-$E2E_CASE.png" "$E2E_SCREENS/failure-$E2E_CASE-window.png"
"case_$name" "$@"
stop_game
if [ "$E2E_FAILED" -ne 0 ]; then
  [ -n "$GAME_DIR" ] && [ -f "$GAME_DIR/err.txt" ] && sed 's/^/e2e: stderr: /' "$GAME_DIR/err.txt" >&2
  exit 1
fi
[ -n "$PLAYER_OUTER" ] && rm -rf "$PLAYER_OUTER"
note "$name: passed"
