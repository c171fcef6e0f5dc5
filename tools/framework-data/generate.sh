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

mkdir -p "$scratch"
cp "$here/package.json" "$here/package-lock.json" "$here/.npmrc" "$scratch/"
# Install again only when the pinned set changed.
stamp="$scratch/node_modules/.corvane-lock"
if ! cmp -s "$here/package-lock.json" "$stamp" 2>/dev/null; then
  (cd "$scratch" && npm ci)
  cp "$here/package-lock.json" "$stamp"
fi

node "$here/generate.mjs" --modules "$scratch/node_modules" --out "$repo/data/libraries"
