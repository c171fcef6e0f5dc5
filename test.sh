#!/usr/bin/env bash
# Set up (when needed), build and run every test: ./test.sh [ctest args...]
set -euo pipefail
source "$(dirname "$0")/tools/common.sh"
corvane_setup
corvane_build
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD" --output-on-failure --parallel "$(nproc)" "$@"
