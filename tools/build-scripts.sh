#!/usr/bin/env bash
# Installs the pinned page-side tools (package.json / package-lock.json at the
# top of the repository) and puts their browser builds into data/scripts/,
# where the build copies them beside the program. Run by tools/setup.sh; safe
# to run again: npm ci only runs when the pinned set changed, files are only
# copied when they differ.
set -euo pipefail
cd "$(dirname "$0")/.."

stamp=node_modules/.corvane-lock
if ! cmp -s package-lock.json "$stamp" 2>/dev/null; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi

place() {
  local from=$1 to=$2
  if [ ! -f "$from" ]; then
    echo "build-scripts: $from is missing; run npm ci" >&2
    exit 1
  fi
  mkdir -p "$(dirname "$to")"
  cmp -s "$from" "$to" 2>/dev/null || cp "$from" "$to"
}

# Prettier ships browser builds (UMD) of its core and of the PostCSS plug-in
# that formats CSS, Less and SCSS: used as they are, no bundler needed.
place node_modules/prettier/standalone.js data/scripts/prettier/standalone.js
place node_modules/prettier/plugins/postcss.js data/scripts/prettier/postcss.js

# CSSO and Terser ship browser builds too. Terser's bundle takes its source
# map library from a global; without one it still minifies, and the page never
# asks for source maps.
place node_modules/csso/dist/csso.js data/scripts/csso/csso.js
place node_modules/terser/dist/bundle.min.js data/scripts/terser/bundle.min.js
# Acorn (the parser Terser's package brings) checks scripts for syntax errors
# in the background, in Qt's JavaScript engine: its browser build sets the
# global acorn; two spots are written in a form that engine runs correctly.
mkdir -p data/scripts/acorn
node tools/bundles/acorn-for-qjs.js node_modules/acorn/dist/acorn.js data/scripts/acorn/acorn.js
# JSHint's own browser build sets the global JSHINT.
place node_modules/jshint/dist/jshint.js data/scripts/jshint/jshint.js
# js-beautify's HTML beautifier is a UMD build that sets window.html_beautify
# (with its CSS and JavaScript beautifiers for <style> and <script>).
mkdir -p data/scripts/beautifyhtml
cat node_modules/js-beautify/js/lib/beautify.js node_modules/js-beautify/js/lib/beautify-css.js \
  node_modules/js-beautify/js/lib/beautify-html.js >data/scripts/beautifyhtml/bundle.js.new
if cmp -s data/scripts/beautifyhtml/bundle.js.new data/scripts/beautifyhtml/bundle.js; then
  rm data/scripts/beautifyhtml/bundle.js.new
else
  mv data/scripts/beautifyhtml/bundle.js.new data/scripts/beautifyhtml/bundle.js
fi

# CSScomb has no browser build: esbuild (pinned in package.json) bundles its
# comb, options and presets; the Node-only modules its command line uses are
# replaced by a stub. The same lock file gives the same bundle.
stub=./tools/bundles/empty.js
mkdir -p data/scripts/csscomb/presets
node_modules/.bin/esbuild tools/bundles/csscomb-entry.js --bundle --platform=browser \
  --format=iife --target=es2020 --minify --legal-comments=none --log-level=warning \
  --define:global=globalThis --alias:fs=$stub --alias:os=$stub --alias:path=$stub \
  --alias:@babel/polyfill=$stub --alias:vow-fs=$stub --outfile=data/scripts/csscomb/bundle.js.new
if cmp -s data/scripts/csscomb/bundle.js.new data/scripts/csscomb/bundle.js; then
  rm data/scripts/csscomb/bundle.js.new
else
  mv data/scripts/csscomb/bundle.js.new data/scripts/csscomb/bundle.js
fi
# The settings dialog copies "sort-order" from these presets.
place node_modules/csscomb/config/csscomb.json data/scripts/csscomb/presets/csscomb.json
place node_modules/csscomb/config/zen.json data/scripts/csscomb/presets/zen.json

# xterm.js draws the terminal panel's page; its UMD builds set the globals
# Terminal and FitAddon.
place node_modules/@xterm/xterm/lib/xterm.js data/scripts/terminal/xterm.min.js
place node_modules/@xterm/xterm/css/xterm.css data/scripts/terminal/xterm.css
place node_modules/@xterm/addon-fit/lib/addon-fit.js data/scripts/terminal/addon-fit.js
