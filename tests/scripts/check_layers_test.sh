#!/usr/bin/env bash
# The layer check passes the tree as it is and fails on each kind of forbidden include, planted
# one at a time into a copy of src/.
set -u
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0

fresh() {
    rm -rf "$work/t"
    mkdir -p "$work/t/scripts"
    cp "$root/scripts/check_layers.sh" "$work/t/scripts/"
    cp -r "$root/src" "$work/t/src"
}

# plant FILE LINE EXPECTED: FILE (under src/) gets LINE; the check must fail and print EXPECTED.
plant() {
    fresh
    mkdir -p "$(dirname "$work/t/src/$1")"
    printf '%s\n' "$2" >>"$work/t/src/$1"
    local out rc
    out="$("$work/t/scripts/check_layers.sh" 2>&1)"
    rc=$?
    if [ "$rc" -eq 0 ] || [[ "$out" != *"$3"* ]]; then
        echo "FAIL: $1 with '$2': exit $rc, expected '$3' in:" >&2
        echo "$out" >&2
        failed=1
    fi
}

fresh
out="$("$work/t/scripts/check_layers.sh" 2>&1)" || { echo "FAIL: the tree itself: $out" >&2; failed=1; }

plant core/vector/render.h '#include "core/tools/tool.h"' 'core/vector/render.h:'
plant core/vector/render.h '#include "core/tools/tool.h"' 'nach oben'
plant core/tools/brush.h '#include "core/export/eps.h"' 'seitwärts'
plant core/formats/bmp.h '#include "core/shell/commands.h"' 'nach oben'
plant core/common/bytes.h '#include <QImage>' 'Qt in src/core'
plant cli/cli.h '#include <QtCore/qglobal.h>' 'Qt in src/cli'
plant driver/i2c.cpp '#include <qstring.h>' 'Qt in src/driver'
plant driver/dmsd.cpp '#include "core/common/bytes.h"' 'der Treiber'
plant core/document/picture.h '#include "gui/shell/app_state.h"' 'core bindet'
plant cli/cli.h '#include "gui/shell/main_window.h"' 'cli bindet'
plant core/vector/geometry.h '#include "../tools/tool.h"' 'beginnen mit core/'
plant core/newmodule/x.h '#include "core/common/bytes.h"' 'core/newmodule hat keinen Rang'
plant core/loose.h '#include "gui/shell/app_state.h"' 'gehört in ein Modul'

[ "$failed" -eq 0 ] && echo "layer check: every planted include refused" && exit 0
exit 1
