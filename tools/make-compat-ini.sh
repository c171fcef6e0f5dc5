#!/usr/bin/env bash
# Writes data/cssdefs/compat.ini from the browser-compatibility data pinned in
# tools/compat-data/package.json, and lists the properties every engine ships
# that the CSS profile lacks (see tools/make-compat-ini.py).
#   tools/make-compat-ini.sh [SCRATCH_DIR]
# The pinned package is installed into SCRATCH_DIR (default: a folder under the
# temporary directory), never into the repository.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(realpath -m "${1:-${TMPDIR:-/tmp}/corvane-compat-data}")
. "$here/npm-scratch.sh"
install_pinned_packages "$here/compat-data" "$scratch"
python3 "$here/make-compat-ini.py" "$scratch/node_modules/@mdn/browser-compat-data/data.json"
