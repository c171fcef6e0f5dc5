#!/usr/bin/env bash
# Regenerates the framework completion data in data/libraries/ from the
# frameworks' published npm packages (see README.md).
#   tools/framework-data/generate.sh [SCRATCH_DIR]
# The pinned packages are installed into SCRATCH_DIR (default: a folder under
# the temporary directory), never into the repository.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
scratch=$(realpath -m "${1:-${TMPDIR:-/tmp}/corvane-framework-data}")

. "$here/../npm-scratch.sh"
install_pinned_packages "$here" "$scratch"

node "$here/generate.mjs" --modules "$scratch/node_modules" --out "$repo/data/libraries"
