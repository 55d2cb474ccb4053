#!/usr/bin/env bash
# Checks every C++ file of the repository against .clang-format (clang-format --dry-run -Werror) and
# names each file that differs. Run tools/style/format.sh to reformat them.
#   check-format.sh [ROOT]
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
cd "$root" || exit 2
command -v clang-format >/dev/null || { echo "check-format: clang-format is missing (scripts/setup installs it)" >&2; exit 2; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.hpp' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
else
  mapfile -t files < <(find engine src tests tools bench server -name '*.cpp' -o -name '*.h' -o -name '*.hpp' 2>/dev/null)
fi
[ ${#files[@]} -gt 0 ] || { echo "check-format: no C++ files found under $root" >&2; exit 2; }
bad=()
for file in "${files[@]}"; do
  clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || bad+=("$file")
done
if [ ${#bad[@]} -gt 0 ]; then
  printf 'not formatted as .clang-format says: %s\n' "${bad[@]}"
  echo "check-format: ${#bad[@]} of ${#files[@]} files differ; tools/style/format.sh reformats them" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted as .clang-format says"
