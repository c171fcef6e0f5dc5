#!/usr/bin/env bash
# Sets the JavaScript outline beside acorn on the scripts of popular packages
# (see README.md).
#   tools/js-outline-check/check.sh [BUILD_DIR] [SCRATCH_DIR] [check.mjs options]
# The pinned packages are installed into SCRATCH_DIR (default: a folder under
# the temporary directory), never into the repository.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-$here/../../build}")
scratch=$(realpath -m "${2:-${TMPDIR:-/tmp}/corvane-js-check}")
shift $(( $# > 2 ? 2 : $# ))

nice cmake --build "$build" --target corvane_js_outline >/dev/null

. "$here/../npm-scratch.sh"
install_pinned_packages "$here" "$scratch"

cd "$scratch"
node "$here/check.mjs" --bin "$build/bin/corvane_js_outline" --modules "$scratch/node_modules" "$@"
