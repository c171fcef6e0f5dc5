#!/usr/bin/env bash
# Set up (when needed), build and start the editor: ./run.sh [FILE...]
# Builds the program alone; ./test.sh builds the test programs as well.
set -euo pipefail
source "$(dirname "$0")/tools/common.sh"
if [ ! -x "$BUILD/bin/corvane" ]; then
  echo "run.sh: the first build takes about 16 minutes on two processors (less with more);" \
       "later starts rebuild only what changed."
fi
corvane_setup
corvane_build_program
exec "$BUILD/bin/corvane" "$@"
