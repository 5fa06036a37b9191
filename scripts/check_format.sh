#!/usr/bin/env bash
# Fails when a tracked C++ file differs from the project's .clang-format.
# Mend with:  git ls-files '*.cpp' '*.h' | xargs clang-format-14 -i
set -euo pipefail
cd "$(dirname "$0")/.."
fmt=$(command -v clang-format-14 || true)
[ -n "$fmt" ] || { echo "clang-format-14 fehlt" >&2; exit 1; }
bad=$(git ls-files -co --exclude-standard '*.cpp' '*.h' | while read -r f; do
    [ -f "$f" ] || continue
    "$fmt" --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"
done)
if [ -n "$bad" ]; then
    echo "Nicht nach .clang-format formatiert:" >&2
    printf '  %s\n' $bad >&2
    exit 1
fi
echo "format: ok"
