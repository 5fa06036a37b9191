#!/usr/bin/env bash
# Fails when an #include crosses the layers:
#  - inside src/core a module includes only its own headers and those of lower ranks, never a
#    higher rank and never another module of its own rank (see RANKS below);
#  - src/core includes nothing of gui or cli; cli and gui do not include each other;
#  - src/driver includes nothing of core, gui or cli;
#  - no Qt header in src/core, src/cli or src/driver.
# Run it from anywhere:  scripts/check_layers.sh   (./test.sh runs it too)
set -euo pipefail
cd "$(dirname "$0")/.."

# Core modules by rank, lowest first. A new folder under src/core needs a line here.
RANKS="common=0
document=1 settings=1
processing=2 vector=2
formats=3
history=3
tools=4 export=4 print=4 display=4 video=4
shell=5"

mapfile -t files < <(find src -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort)
LC_ALL=C awk -v ranks="$RANKS" '
function report(line, text) {
    printf "%s:%d: %s\n", FILENAME, line, text
    ++bad
}
# <QImage>, <QtCore/qglobal.h>, <qstring.h>: the last form only in angle brackets, so that a
# header of our own such as "qx_internal.h" is not taken for Qt.
function isQt(t, quoted) {
    return t ~ /^Qt/ || t ~ /^Q[A-Z][A-Za-z]*$/ || (!quoted && t ~ /^q[a-z0-9_]*\.h$/)
}
BEGIN {
    n = split(ranks, list, /[ \n]+/)
    for (i = 1; i <= n; i++) {
        split(list[i], kv, "=")
        rank[kv[1]] = kv[2] + 0
    }
    bad = 0
}
FNR == 1 {
    parts = split(FILENAME, p, "/")
    area = p[2]
    mod = (area == "core" && parts >= 4) ? p[3] : ""
    if (area == "core" && mod == "")
        report(1, "eine Datei in src/core gehört in ein Modul (src/core/<Modul>/)")
    else if (area == "core" && !(mod in rank))
        report(1, "core/" mod " hat keinen Rang (in scripts/check_layers.sh eintragen)")
}
/^[ \t]*#[ \t]*include[ \t]*[<"]/ {
    t = $0
    sub(/^[^<"]*[<"]/, "", t)
    sub(/[>"].*$/, "", t)
    quoted = ($0 ~ /^[ \t]*#[ \t]*include[ \t]*"/)
    if ((area == "core" || area == "cli" || area == "driver") && isQt(t, quoted))
        report(FNR, "Qt in src/" area ": " t)
    if (area == "driver" && t ~ /(^|\/)(core|gui|cli)\//)
        report(FNR, "der Treiber bindet " t " ein")
    if (area == "cli" && t ~ /(^|\/)gui\//) report(FNR, "cli bindet " t " ein")
    if (area == "gui" && t ~ /(^|\/)cli\//) report(FNR, "gui bindet " t " ein")
    if (area != "core" || mod == "" || !(mod in rank)) next
    if (t ~ /^(gui|cli|app|driver)\//) {
        report(FNR, "core bindet " t " ein")
    } else if (t ~ /^core\/[^\/]+\//) {
        split(t, q, "/")
        to = q[2]
        if (to == mod) next
        if (!(to in rank))
            report(FNR, "core/" to " hat keinen Rang (in scripts/check_layers.sh eintragen)")
        else if (rank[to] > rank[mod])
            report(FNR, sprintf("core/%s (Rang %d) bindet %s (Rang %d) ein: nach oben", mod,
                                rank[mod], t, rank[to]))
        else if (rank[to] == rank[mod])
            report(FNR, sprintf("core/%s bindet %s ein: seitwärts im selben Rang %d", mod, t,
                                rank[mod]))
    } else if (quoted) {
        report(FNR, "Includes in src/core beginnen mit core/<Modul>/: " t)
    }
}
END {
    if (bad) {
        printf "Schichten verletzt: %d Include(s)\n", bad > "/dev/stderr"
        exit 1
    }
    print "layers: ok"
}
' "${files[@]}"
