#!/usr/bin/env bash
# The help pages are well-formed HTML: xmllint's HTML parser reports nothing about any of them
# (it exits 0 even when it complains, so its output is what counts), and the resource file
# lists every page.
set -u
root="$(cd "$(dirname "$0")/../.." && pwd)"
command -v xmllint >/dev/null || { echo "xmllint is missing (package libxml2-utils)" >&2; exit 1; }
failed=0
for page in "$root"/resources/help/*.html; do
    out="$(xmllint --html --noout "$page" 2>&1)"
    if [ -n "$out" ]; then
        echo "$out" >&2
        failed=1
    fi
    if ! grep -q "<file>help/$(basename "$page")</file>" "$root/resources/vistarel.qrc"; then
        echo "FAIL: help/$(basename "$page") is not in resources/vistarel.qrc" >&2
        failed=1
    fi
done
exit $failed
