#!/usr/bin/env bash
# Every C++ file of the project is formatted by the root's .clang-format: a file that
# clang-format would change fails, with the first lines of what would change.
set -u
root=${1:?the repository top}
cd "$root" || exit 1
format=$(command -v clang-format || command -v clang-format-14) ||
  { echo "clang-format is not installed (Debian: clang-format)"; exit 1; }
status=0
while IFS= read -r -d '' file; do
  if ! "$format" --dry-run --Werror "$file" >/dev/null 2>&1; then
    echo "$file is not formatted; clang-format -i $file would change:"
    "$format" "$file" | diff "$file" - | head -n 8
    status=1
  fi
done < <(find platform src tests bench examples \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
[ $status -eq 0 ] && echo "every C++ file is formatted"
exit $status
