#!/usr/bin/env bash
# Sets the PHP outline beside PHP's own tokenizer on the PHP libraries of a
# folder (see README.md).
#   tools/php-outline-check/check.sh [BUILD_DIR] [PHP_FOLDER] [compare.py options]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-$here/../../build}")
folder=$(realpath -m "${2:-/usr/share/php}")
shift $(( $# > 2 ? 2 : $# ))

nice cmake --build "$build" --target corvane_php_outline >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
find "$folder" -name '*.php' -type f | sort >"$work/files"
php "$here/reference.php" <"$work/files" >"$work/reference.jsonl"
"$build/bin/corvane_php_outline" <"$work/files" >"$work/ours.jsonl"
python3 "$here/compare.py" "$work/reference.jsonl" "$work/ours.jsonl" "$@"
