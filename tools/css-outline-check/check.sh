#!/usr/bin/env bash
# Sets the style-sheet outline and the validator beside postcss on the full
# style sheets of popular CSS frameworks (see README.md).
#   tools/css-outline-check/check.sh [BUILD_DIR] [SCRATCH_DIR] [--json]
# The pinned packages are installed into SCRATCH_DIR (default: a folder under
# the temporary directory), never into the repository.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-$here/../../build}")
scratch=$(realpath -m "${2:-${TMPDIR:-/tmp}/corvane-css-check}")
shift $(( $# > 2 ? 2 : $# ))

nice cmake --build "$build" --target corvane_css_outline corvane_data >/dev/null

mkdir -p "$scratch"
cp "$here/package.json" "$here/package-lock.json" "$here/.npmrc" "$scratch/"
# Install again only when the pinned set changed.
stamp="$scratch/node_modules/.corvane-lock"
if ! cmp -s "$here/package-lock.json" "$stamp" 2>/dev/null; then
  (cd "$scratch" && npm ci)
  cp "$here/package-lock.json" "$stamp"
fi

cd "$scratch"
node "$here/check.mjs" --bin "$build/bin/corvane_css_outline" --modules "$scratch/node_modules" "$@"
