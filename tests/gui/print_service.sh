#!/usr/bin/env bash
# Printing to a real print service: a private cupsd in a temporary folder, with one queue
# whose backend writes each job into a file, and the gui test that prints a picture to that
# queue through the program's own printer choice and lp. Without a cupsd that starts (not
# root, say) the check is skipped, and the output says so.
set -u
gui="$1"
work="$(mktemp -d)"
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
mkdir -p "$work"/{spool,cache,state,tmp,log,out,bin/backend,bin/filter}
chmod 777 "$work/out" "$work/tmp"
ln -s /usr/lib/cups/daemon "$work/bin/daemon"
# The backend runs as the print service's user: it copies the job to the path of its URI.
cat >"$work/bin/backend/capture" <<'BACKEND'
#!/bin/sh
[ $# -eq 0 ] && { echo 'file capture "Unknown" "Datei"'; exit 0; }
out="${DEVICE_URI#capture:}"
if [ $# -ge 6 ]; then cat "$6" >"$out.part"; else cat >"$out.part"; fi
mv "$out.part" "$out"
BACKEND
chmod 755 "$work/bin/backend/capture"
cat >"$work/cupsd.conf" <<CONF
Listen $work/cups.sock
LogLevel warn
WebInterface No
Browsing No
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
CONF
cat >"$work/cups-files.conf" <<CONF
ServerRoot $work
RequestRoot $work/spool
CacheDir $work/cache
StateDir $work/state
TempDir $work/tmp
ErrorLog $work/log/error_log
AccessLog $work/log/access_log
PageLog $work/log/page_log
DataDir /usr/share/cups
ServerBin $work/bin
CONF
/usr/sbin/cupsd -f -c "$work/cupsd.conf" -s "$work/cups-files.conf" 2>"$work/log/start" &
pid=$!
for _ in $(seq 1 100); do [ -S "$work/cups.sock" ] && break; sleep 0.05; done
if [ ! -S "$work/cups.sock" ]; then
    echo "Druckdienst-Prüfung übersprungen: cupsd startet hier nicht:" >&2
    cat "$work/log/start" "$work/log/error_log" 2>/dev/null >&2
    exit 0
fi
export CUPS_SERVER="$work/cups.sock"
# A queue without a driver takes the job as it is: our PostScript is what arrives.
/usr/sbin/lpadmin -p Vistarel-Test -E -v "capture:$work/out/job.ps" -m raw 2>/dev/null ||
    { echo "lpadmin: queue not made" >&2; exit 1; }
out="$(VISTAREL_PRINT_SERVICE_OUT="$work/out/job.ps" QT_QPA_PLATFORM=offscreen \
    "$gui" --gtest_filter='PrintFixture.PrintServiceQueueGetsTheJob' 2>&1)"
rc=$?
echo "$out"
[ $rc -eq 0 ] || exit $rc
# The test must really have run, not skipped itself.
grep -q '^\[       OK \] PrintFixture.PrintServiceQueueGetsTheJob' <<<"$out" ||
    { echo "the print service test did not run" >&2; exit 1; }
