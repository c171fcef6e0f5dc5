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

. "$here/../npm-scratch.sh"
install_pinned_packages "$here" "$scratch"

cd "$scratch"
node "$here/check.mjs" --bin "$build/bin/corvane_css_outline" --modules "$scratch/node_modules" "$@"
