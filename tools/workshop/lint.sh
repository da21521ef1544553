#!/usr/bin/env bash
# Checks the format of C and C++ sources, lints the Python, checks the direction of includes and
# that no colour is written out beside the palette.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

status=0
mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- \
    '*.cpp' '*.h' '*.c' '*.cc' | grep -v '^cmake/')
mapfile -t python < <(git ls-files --cached --others --exclude-standard -- '*.py')

if [ ${#sources[@]} -gt 0 ]; then
    printf '==> clang-format: %d files\n' ${#sources[@]} >&2
    clang-format --dry-run --Werror "${sources[@]}" || {
        echo "lint: run clang-format -i on the files above" >&2
        status=1
    }
fi
if [ ${#python[@]} -gt 0 ]; then
    printf '==> flake8: %d files\n' ${#python[@]} >&2
    flake8 "${python[@]}" || status=1
fi
printf '==> includes\n' >&2
python3 tools/workshop/check_includes.py || status=1
printf '==> colours\n' >&2
python3 tools/workshop/check_colours.py || status=1

[ $status = 0 ] && echo "lint: clean" >&2
exit $status
