#!/usr/bin/env bash
# Makes every picture of the README and the user guide again, from the
# program as it is built now, under a virtual display:
#   tools/screenshot-docs.sh [NAME...]     (no name: every picture)
# Pictures go to docs/images/NAME.png. Each one starts the program on a copy
# of the sample site in tools/screenshot-site/ with settings of its own (no
# first-run wizard, a key for each command the pictures need), so neither
# your own settings nor the sample site are touched.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
images="$here/docs/images"
width=1200
height=760

if [ -z "${CORVANE_SHOT_INSIDE:-}" ]; then
  source "$here/tools/common.sh"
  corvane_setup
  corvane_build_program >/dev/null
  mkdir -p "$images"
  CORVANE_SHOT_INSIDE=1 exec xvfb-run -a -s "-screen 0 ${width}x${height}x24" "$0" "$@"
fi

program="$here/build/bin/corvane"
work="$(mktemp -d)"
pid=""
stop_program() {
  if [ -n "$pid" ]; then
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
  fi
}
trap 'stop_program; rm -rf "$work"' EXIT

# Keys of the private settings: the program reads keyboard.ini whole, so
# every command a picture uses is named here.
write_keys() {
  cat > "$1/keyboard.ini" <<'EOF'
[Shortcuts]
ActFolderOpen=Shift+Ctrl+F1
ActFileExplorer=Shift+Ctrl+F2
ActInspector=Shift+Ctrl+F3
ActCodeExplorer=Shift+Ctrl+F4
ActWinOutput=Shift+Ctrl+F6
ActFindInFiles=Shift+Ctrl+F7
ActFtpManager=Shift+Ctrl+F8
ActMacroManager=Shift+Ctrl+F10
ActPreviewSynch=Shift+Ctrl+F11
ActPreferences=Shift+Ctrl+F12
ActCSSBox=Shift+Alt+F1
ActNextView=Ctrl+PgDn
ActGotoAnything=Shift+Alt+F2
ActGoTo=Ctrl+G
ActColToHex=F8
ActPreviewFull=F12
ActShowAutoComplete=Ctrl+Space
ActFileSave=Ctrl+S
EOF
}

# A fresh user: the wizard answered once, then the keys above.
home="$work/home"
fresh_home() {
  rm -rf "$home"
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  if [ -d "$work/seed" ]; then
    cp -a "$work/seed/." "$home/"
    chmod 700 "$home/run"
  fi
}

start_program() {
  export XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/config"
  export XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
  # Local file lists start in the home folder: the sample site's, not yours.
  export HOME="$work/site"
  unset DBUS_SESSION_BUS_ADDRESS
  (cd "$work/site" && exec "$program" "$@") >>"$work/program.log" 2>&1 &
  pid=$!
  main=$(wait_window '^Corvane 2025 - ' | head -1)
  xdotool windowmove "$main" 0 0 windowsize "$main" "$width" "$height"
  xdotool windowfocus --sync "$main"
  sleep 2
}

# keys KEY... : sent to whatever has the focus, a pause after each.
keys() {
  local k
  for k in "$@"; do
    xdotool key --clearmodifiers "$k"
    sleep 0.6
  done
}

type_text() {
  xdotool type --delay 60 -- "$1"
  sleep 0.6
}

# wait_window TITLE-REGEX: the ids of the windows showing that title, once
# there is one; a window that never comes ends the run with its name.
wait_window() {
  if ! timeout 30 xdotool search --sync --onlyvisible --name "$1"; then
    local screen="${TMPDIR:-/tmp}/screenshot-docs-failed.png"
    import -window root "$screen"
    cp "$work/program.log" "${TMPDIR:-/tmp}/screenshot-docs-failed.log"
    echo "screenshot-docs: no window \"$1\"; the screen is in $screen, the program's" \
         "output in ${TMPDIR:-/tmp}/screenshot-docs-failed.log" >&2
    exit 1
  fi
}

# Waits for a window whose title matches, moves it to X Y, focuses it.
window_at() {
  local w
  w=$(wait_window "$1" | tail -1)
  xdotool windowmove "$w" "$2" "$3"
  xdotool windowfocus --sync "$w" 2>/dev/null || true
  sleep 1
}

# view_tab N: the document's view tabs under the editor (0 code, 1 preview,
# 2 and 3 the split views), clicked while no panel is docked beside them.
view_tab() {
  xdotool mousemove $((50 + $1 * 110)) $((height - 37)) click 1
  sleep 2
}

# File > Open Folder on the sample site.
open_folder() {
  keys shift+ctrl+F1
  window_at '^Select Folder' 200 100
  type_text "$work/site"
  keys Return
  sleep 2
  xdotool windowfocus --sync "$main"
}

shot() {
  sleep "${2:-1.5}"
  import -window root "$images/$1.png"
  if command -v optipng >/dev/null; then
    optipng -quiet -o2 "$images/$1.png"
  fi
  echo "$images/$1.png"
}

seed() {
  rm -rf "$work/seed"
  fresh_home
  export XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/config"
  export XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
  unset DBUS_SESSION_BUS_ADDRESS
  "$program" >>"$work/program.log" 2>&1 &
  pid=$!
  local w
  w=$(wait_window '^Configuration Wizard$' | head -1)
  xdotool windowfocus --sync "$w" key Escape
  wait_window '^Corvane' >/dev/null
  sleep 1
  stop_program
  write_keys "$home/data/Vendrel/Corvane/settings"
  rm -rf "$home/run"/* "$home/cache"
  cp -a "$home" "$work/seed"
}

# The pictures, one function each.

shot_main() {
  start_program css/style.css index.html
  open_folder
  view_tab 2
  # The preview keeps the keys it gets: give the focus back to the code.
  xdotool mousemove 400 300 click 1
  keys shift+ctrl+F2
  # The File Explorer's Project page: the open folder.
  xdotool mousemove 94 $((height - 37)) click 1
  shot main 4
}

shot_css_editing() {
  start_program index.html css/style.css
  keys shift+ctrl+F3 ctrl+g
  type_text "28"
  keys Return End Return
  type_text "bor"
  keys ctrl+space
  shot css-editing 2
}

shot_box_properties() {
  start_program css/style.css
  keys ctrl+g
  type_text "24"
  keys Return shift+alt+F1
  shot box-properties 3
}

shot_colour_picker() {
  start_program css/style.css
  # With the site open as a project, as the guide has it: the document's
  # colours, and the project's once Refresh has scanned them.
  open_folder
  keys ctrl+g
  type_text "10"
  keys Return End Left Left
  keys F8
  local w X Y
  w=$(wait_window '^Color Picker$' | tail -1)
  eval "$(xdotool getwindowgeometry --shell "$w" | grep -E '^(X|Y)=')"
  # Refresh sits at the picker's lower left, under the project's row.
  xdotool mousemove $((X + 50)) $((Y + 366)) click 1
  shot colour-picker 3
}

shot_go_to() {
  start_program index.html
  open_folder
  keys shift+alt+F2
  type_text "sty"
  shot go-to 2
}

shot_find_in_files() {
  start_program index.html css/style.css
  keys shift+ctrl+F7
  type_text "--sea"
  keys Return
  shot find-in-files 3
}

shot_full_screen_preview() {
  start_program index.html
  keys F12
  shot full-screen-preview 4
}

shot_ftp_explorer() {
  start_program index.html
  keys shift+ctrl+F8
  shot ftp-explorer 3
}



all=(main css_editing box_properties colour_picker go_to find_in_files full_screen_preview
     ftp_explorer)
wanted=("$@")
[ ${#wanted[@]} -eq 0 ] && wanted=("${all[@]}")

seed
for name in "${wanted[@]}"; do
  name="${name//-/_}"
  fresh_home
  rm -rf "$work/site"
  cp -a "$here/tools/screenshot-site" "$work/site"
  "shot_$name"
  stop_program
done
