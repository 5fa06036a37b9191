#!/usr/bin/env python3
"""Best CPU time (user + system seconds, microsecond resolution) of a command over several runs.

    bench/cputime.py RUNS COMMAND [ARG...]

Standard output of the command is discarded; environment variables pass through. The best run
is the least disturbed one on a shared machine, so ratios of best runs are what we quote.
"""
import os
import subprocess
import sys


def main() -> int:
    runs = int(sys.argv[1])
    command = sys.argv[2:]
    best = None
    for _ in range(runs):
        child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        if os.waitstatus_to_exitcode(status) != 0:
            print(f"failed: {' '.join(command)}", file=sys.stderr)
            return 1
        t = usage.ru_utime + usage.ru_stime
        best = t if best is None else min(best, t)
    print(f"{best:.6f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
