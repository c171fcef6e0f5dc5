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
