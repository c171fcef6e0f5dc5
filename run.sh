#!/usr/bin/env bash
# Set up (when needed), build and start the editor: ./run.sh [FILE...]
set -euo pipefail
source "$(dirname "$0")/tools/common.sh"
corvane_setup
corvane_build
exec "$BUILD/bin/corvane" "$@"
