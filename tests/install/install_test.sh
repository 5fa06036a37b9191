#!/usr/bin/env bash
# An install into a staging folder holds every file a desktop needs, and each passes its
# validator: the desktop entry, the software-centre data, the file types (a VMG file is known as
# ours once the MIME database is built), the manual pages, the pkg-config file. Then the
# installed programs run from there and explain themselves, and the batch tool's --help names
# exactly the options the README lists.
set -euo pipefail
build="$1"; src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix=/opt/vistarel
DESTDIR="$work/stage" cmake --install "$build" --prefix "$prefix" >/dev/null
root="$work/stage$prefix"
fail() { echo "FEHLER: $*" >&2; exit 1; }

expected=(
  bin/vistarel bin/vistarel-convert
  lib/libnorgrab.so include/norgrab.h lib/pkgconfig/norgrab.pc
  share/vistarel/vcapini.ini
  share/applications/org.vistarel.Vistarel.desktop
  share/metainfo/org.vistarel.Vistarel.metainfo.xml
  share/mime/packages/org.vistarel.Vistarel.xml
  share/icons/hicolor/scalable/apps/org.vistarel.Vistarel.svg
  share/man/man1/vistarel.1 share/man/man1/vistarel-convert.1
)
for s in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${s}x${s}/apps/org.vistarel.Vistarel.png")
done
for f in "${expected[@]}"; do
  [ -e "$root/$f" ] || fail "nicht installiert: $f"
done
# Nothing outside the prefix.
[ "$(find "$work/stage" -mindepth 1 -maxdepth 1)" = "$work/stage/opt" ] || fail "außerhalb des Präfixes"
for s in 16 48 256; do
  size=$(/usr/bin/identify -format '%wx%h' "$root/share/icons/hicolor/${s}x${s}/apps/org.vistarel.Vistarel.png")
  [ "$size" = "${s}x${s}" ] || fail "Symbol ${s}: $size"
done

desktop-file-validate "$root/share/applications/org.vistarel.Vistarel.desktop"
appstreamcli validate --no-net --explain "$root/share/metainfo/org.vistarel.Vistarel.metainfo.xml" >/dev/null \
  || appstreamcli validate --no-net "$root/share/metainfo/org.vistarel.Vistarel.metainfo.xml"
xmllint --noout "$root/share/mime/packages/org.vistarel.Vistarel.xml"
# Every type the desktop entry claims is one the shared database or our package defines.
update-mime-database "$root/share/mime" >/dev/null 2>&1
claimed=$(sed -n 's/^MimeType=//p' "$root/share/applications/org.vistarel.Vistarel.desktop" | tr ';' '\n' | sed '/^$/d')
known=$(cat /usr/share/mime/types "$root/share/mime/types" /usr/share/mime/aliases | tr ' ' '\n')
for t in $claimed; do
  grep -qx "$t" <<<"$known" || fail "unbekannter Typ in MimeType: $t"
done
printf '\0\0' >"$work/Skizze.VMG"
printf '\0\1\0\10\0\1\0\2\0\125\0\125\0\20\0\20' >"$work/scan.img"
export XDG_DATA_HOME="$work/none" XDG_DATA_DIRS="$root/share:/usr/share"
[ "$(xdg-mime query filetype "$work/Skizze.VMG")" = application/x-vistarel-drawing ] \
  || fail "VMG: $(xdg-mime query filetype "$work/Skizze.VMG")"
[ "$(xdg-mime query filetype "$work/scan.img")" = image/x-gem-img ] \
  || fail "GEM IMG: $(xdg-mime query filetype "$work/scan.img")"

for page in vistarel vistarel-convert; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/share/man/man1/$page.1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page.1: $warnings"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$root/share/man/man1/$page.1" 2>/dev/null | grep -q OPTIONEN \
    || fail "$page.1 zeigt keine Optionen"
done
if command -v pkg-config >/dev/null; then
  libs=$(PKG_CONFIG_PATH="$root/lib/pkgconfig" pkg-config --libs norgrab)
  [ "$(realpath "$(sed -n 's/^-L\([^ ]*\) .*/\1/p' <<<"$libs")")" = "$root/lib" ] || fail "norgrab.pc: $libs"
fi
grep -q '^prefix=${pcfiledir}/../..$' "$root/lib/pkgconfig/norgrab.pc" || fail "norgrab.pc"

# The installed programs run from the staging folder (the library found beside them).
"$root/bin/vistarel" --version | grep -q "^vistarel [0-9]" || fail "vistarel --version"
"$root/bin/vistarel" --help | grep -q "^Aufruf: vistarel" || fail "vistarel --help"
"$root/bin/vistarel-convert" --version | grep -q "^vistarel-convert [0-9]" || fail "vistarel-convert --version"
set +e
QT_QPA_PLATFORM=offscreen "$root/bin/vistarel" --gibt-es-nicht >/dev/null 2>&1; rc=$?
set -e
[ "$rc" -eq 2 ] || fail "vistarel mit unbekannter Option: $rc"
help_opts=$("$root/bin/vistarel-convert" --help | grep -oE -- '--[a-z][a-z-]*' | grep -vx -- '--help\|--version' | sort -u)
readme_opts=$(sed -n '/^## The batch tool/,/^## /p' "$src/README.md" | grep -oE -- '--[a-z][a-z-]*' | grep -vx -- '--help\|--version' | sort -u)
[ "$help_opts" = "$readme_opts" ] || { diff <(echo "$help_opts") <(echo "$readme_opts") >&2; fail "--help und README nennen verschiedene Optionen"; }
echo "install: ${#expected[@]} files, validators and --help agree"
