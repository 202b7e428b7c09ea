#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source file of the tree names its licence in an SPDX line among its
# first three lines, so that whoever ships a part of it knows its terms.
#
#   check-licence.sh SOURCE-TREE
#
# Prints each file that lacks one and fails; the medium's own files under
# demo/medium ship as they are and are passed over.
set -euo pipefail
top=${1:?usage: check-licence.sh SOURCE-TREE}
cd "$top"
missing=0
while IFS= read -r -d '' file; do
    if ! head -n 3 "$file" | grep -q 'SPDX-License-Identifier: MIT'; then
        echo "no SPDX licence line: $file"
        missing=1
    fi
done < <(find . \( -path ./demo/medium -o -path './build*' -o -path ./.git \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.sh' -o -name '*.py' \
    -o -name '*.cmake' -o -name 'CMakeLists.txt' -o -name '*.scd' -o -name '*.map' \
    -o -name '*.rc' \) -print0)
[ -f LICENSE ] || { echo "no LICENSE file"; missing=1; }
exit "$missing"
