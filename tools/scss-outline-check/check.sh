#!/usr/bin/env bash
# Sets the outline of Sass and Less sources beside postcss-scss, postcss-less
# and sass-parser, and checks the highlighter on them (see README.md).
#   tools/scss-outline-check/check.sh [BUILD_DIR] [SCRATCH_DIR] [--json] [--list]
# The pinned packages are installed into SCRATCH_DIR (default: a folder under
# the temporary directory), never into the repository.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-$here/../../build}")
scratch=$(realpath -m "${2:-${TMPDIR:-/tmp}/corvane-scss-check}")
shift $(( $# > 2 ? 2 : $# ))

nice cmake --build "$build" --target corvane_scss_outline corvane_data >/dev/null

. "$here/../npm-scratch.sh"
install_pinned_packages "$here" "$scratch"

cd "$scratch"
node "$here/check.mjs" --bin "$build/bin/corvane_scss_outline" --modules "$scratch/node_modules" "$@"
