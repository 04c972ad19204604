#!/usr/bin/env bash
# Checks that every C++ file of the tree has the shape .clang-format gives it,
# and names those that do not. `scripts/check-format.sh --fix` reshapes them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.h' '*.cpp')
# A missing tool or a style it cannot read must fail the check, not pass it.
if ! clang-format --dump-config >/dev/null; then
    echo "check-format: clang-format is missing or cannot read .clang-format"
    exit 1
fi
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
differing=$( (clang-format --dry-run --Werror "${files[@]}" 2>&1 || true) |
    sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$differing" ]; then
    echo "check-format: these files differ from .clang-format (scripts/check-format.sh --fix reshapes them):"
    sed 's/^/  /' <<<"$differing"
    exit 1
fi
echo "check-format: ${#files[@]} files as .clang-format shapes them"
