#!/usr/bin/env python3
"""Whole-process comparisons of vistarel-convert with peer tools doing the same work.

    bench/compare.py [--runs N] [--build DIR] [--only WORDS] [--no-disk] [--no-scaling]
                     [--results FILE]

Builds vistarel-convert (Release) unless --build names a build folder that has it, makes its
inputs at run time (a photo-like picture: plasma, blur and noise; a flat one: shapes on white;
12 megapixels, and 1 and 48 for the scaling rows), and runs every comparison as alternated
pairs (ours, peer, ours, peer, ...) after one warm-up run of each. Reported per side: the
MEDIAN of the CPU time (user + system) and of the peak resident memory with input and output
on tmpfs, so that compute counts and not the disk; and the median wall time of a second
alternated series writing to a folder on disk, where our fsync before the rename counts.
Ratios are ours / peer: below 1.0 we are faster or smaller.

Peers run one thread each: libjpeg-turbo's tools as Debian builds them (with SIMD; the
JPEG rows add a column with its SIMD switched off), libtiff's and netpbm's tools, and
ImageMagick with -limit thread 1.

Every command runs under /usr/bin/time (Debian's package time), which reports the command's own
peak resident size; the CPU time includes the launcher's own (about a millisecond, both sides).

--only keeps the rows whose label contains one of the words; --results writes the table with
the machine it ran on as Markdown (bench/RESULTS.md keeps the last one).
"""
import argparse
import datetime
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
MAGICK = "/usr/bin/convert"
TIME = "/usr/bin/time"


def run_once(argv, stdout_path, env):
    """One run: (cpu seconds, wall seconds, peak MiB).

    The command runs under /usr/bin/time. Its report gives the command's own peak resident
    size: measured from the small time process, the peak no longer starts at this script's own
    size, which a child forked straight from Python would inherit. The CPU time comes from
    wait4 on the time process, in microseconds (time prints hundredths): the command's and the
    launcher's own, about a millisecond that both sides pay alike.
    """
    out = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    report = tempfile.NamedTemporaryFile(prefix="vistarel-time-", delete=False)
    report.close()
    try:
        start = time.monotonic()
        child = subprocess.Popen([TIME, "-f", "%M", "-o", report.name] + argv, stdout=out,
                                 stderr=subprocess.DEVNULL, env=env)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - start
        with open(report.name) as f:
            peak_kib = int(f.read().split()[-1])
    finally:
        if stdout_path:
            out.close()
        os.unlink(report.name)
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("failed: " + " ".join(argv))
    return usage.ru_utime + usage.ru_stime, wall, peak_kib / 1024.0


class Side:
    """A command of one side: argv with {in}/{out}/{dir} in it, stdout to {out} when asked."""

    def __init__(self, argv, stdout=False, env=None):
        self.argv = argv
        self.stdout = stdout
        self.env = env

    def bind(self, folder, values):
        argv = [a.format(dir=folder, **values) for a in self.argv]
        env = dict(os.environ)
        env.update(self.env or {})
        out = None
        if self.stdout:
            out = argv.pop()  # the last word names the file the output goes to
        return argv, out, env


def alternate(sides, folder, values, runs):
    """Medians of cpu, wall and peak per side, the sides run in turn."""
    bound = [s.bind(folder, values) for s in sides]
    for argv, out, env in bound:  # warm-up: page cache, binary, dynamic linker
        run_once(argv, out, env)
    samples = [[] for _ in sides]
    for _ in range(runs):
        for i, (argv, out, env) in enumerate(bound):
            samples[i].append(run_once(argv, out, env))
    return [tuple(statistics.median(x[k] for x in s) for k in range(3)) for s in samples]


def build_ours(build):
    tool = os.path.join(build, "src/cli/vistarel-convert")
    if not os.path.exists(tool):
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", "-DVISTAREL_GUI=OFF",
                        "-DVISTAREL_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build, "-j2", "--target", "vistarel-convert"],
                       check=True, stdout=subprocess.DEVNULL)
    return tool


def make_inputs(ours, d):
    """The pictures every row reads, in every format a row needs."""
    sh = lambda *a: subprocess.run(list(a), check=True, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
    sh(MAGICK, "-seed", "3", "-size", "4000x3000", "plasma:fractal", "-blur", "0x2",
       "-attenuate", "0.3", "+noise", "Gaussian", "-depth", "8", f"{d}/photo12.ppm")
    sh(MAGICK, "-size", "4000x3000", "xc:white", "-fill", "#c03020", "-draw",
       "rectangle 300,200 1800,1400", "-fill", "#2040b0", "-draw", "circle 2600,1600 2600,2600",
       "-fill", "black", "-draw", "line 0,0 3999,2999", "-draw", "rectangle 100,2500 3900,2540",
       "-depth", "8", f"{d}/flat12.ppm")
    sh(MAGICK, f"{d}/photo12.ppm", "-crop", "1155x866+0+0", "+repage", f"{d}/photo1.ppm")
    sh(MAGICK, f"{d}/photo12.ppm", "(", "+clone", "-flop", ")", "+append", "(", "+clone",
       "-flip", ")", "-append", f"{d}/photo48.ppm")
    for name in ("photo1", "photo12", "photo48", "flat12"):
        p = f"{d}/{name}"
        # Both sides read the same files: JPEG from cjpeg (q75, 4:2:0), TIFF from our writer.
        sh("/usr/bin/cjpeg", "-quality", "75", "-outfile", f"{p}.jpg", f"{p}.ppm")
        sh(ours, "--compression", "lzw", f"{p}.ppm", f"{p}-lzw.tif")
        sh(ours, "--compression", "packbits", f"{p}.ppm", f"{p}-packbits.tif")
        sh(ours, "--compression", "none", f"{p}.ppm", f"{p}-plain.tif")
    sh(MAGICK, f"{d}/photo12.ppm", "-colorspace", "Gray", "-depth", "8", f"{d}/grey12.pgm")
    sh(ours, "--compression", "none", f"{d}/grey12.pgm", f"{d}/grey12-plain.tif")


def codec_rows(ours):
    no_simd = {"JSIMD_FORCENONE": "1"}
    return [
        ("JPEG decode (djpeg -dct int -nosmooth)",
         Side([ours, "{in}.jpg", "{dir}/ours.ppm"]),
         Side(["/usr/bin/djpeg", "-dct", "int", "-nosmooth", "-outfile", "{dir}/peer.ppm",
               "{in}.jpg"]),
         Side(["/usr/bin/djpeg", "-dct", "int", "-nosmooth", "-outfile", "{dir}/peer.ppm",
               "{in}.jpg"], env=no_simd)),
        ("JPEG encode q75 4:2:0 (cjpeg -dct int)",
         Side([ours, "--quality", "75", "{in}.ppm", "{dir}/ours.jpg"]),
         Side(["/usr/bin/cjpeg", "-quality", "75", "-dct", "int", "-outfile", "{dir}/peer.jpg",
               "{in}.ppm"]),
         Side(["/usr/bin/cjpeg", "-quality", "75", "-dct", "int", "-outfile", "{dir}/peer.jpg",
               "{in}.ppm"], env=no_simd)),
        ("TIFF LZW decode (tifftopnm)",
         Side([ours, "{in}-lzw.tif", "{dir}/ours.ppm"]),
         Side(["/usr/bin/tifftopnm", "{in}-lzw.tif", "{dir}/peer.ppm"], stdout=True), None),
        ("TIFF LZW encode (tiffcp -c lzw)",
         Side([ours, "--compression", "lzw", "{in}-plain.tif", "{dir}/ours.tif"]),
         Side(["/usr/bin/tiffcp", "-c", "lzw", "{in}-plain.tif", "{dir}/peer.tif"]), None),
        ("TIFF PackBits decode (tifftopnm)",
         Side([ours, "{in}-packbits.tif", "{dir}/ours.ppm"]),
         Side(["/usr/bin/tifftopnm", "{in}-packbits.tif", "{dir}/peer.ppm"], stdout=True), None),
    ]


def processing_rows(ours):
    im = [MAGICK, "-limit", "thread", "1"]
    plain = "{in}-plain.tif"
    grey = "{grey}"
    return [
        ("Median 3x3 (-statistic Median)", [ours, "--filter", "median", plain, "{dir}/o.tif"],
         im + [plain, "-statistic", "Median", "3x3", "{dir}/p.tif"]),
        ("Mean 3x3 (-morphology Convolve)", [ours, "--filter", "mean", plain, "{dir}/o.tif"],
         im + [plain, "-define", "convolve:scale=!", "-morphology", "Convolve",
               "3x3: 1,1,1 1,1,1 1,1,1", "{dir}/p.tif"]),
        ("Sharpen 3x3 (-morphology Convolve)", [ours, "--filter", "sharpen", plain, "{dir}/o.tif"],
         im + [plain, "-morphology", "Convolve", "3x3: 0,-1,0 -1,5,-1 0,-1,0", "{dir}/p.tif"]),
        ("Edge 3x3 (-morphology Convolve)", [ours, "--filter", "edge", plain, "{dir}/o.tif"],
         im + [plain, "-define", "morphology:compose=Plus", "-morphology", "Convolve",
               "3x3: 1,0,-1 2,0,-2 1,0,-1;3x3: 1,2,1 0,0,0 -1,-2,-1", "{dir}/p.tif"]),
        ("256 colours (+dither -colors 256)",
         [ours, "--convert", "palette", plain, "{dir}/o.tif"],
         im + [plain, "+dither", "-colors", "256", "{dir}/p.tif"]),
        ("S/W bayer (-ordered-dither o8x8)",
         [ours, "--convert", "bw", "--dither", "bayer", grey, "{dir}/o.tif"],
         im + [grey, "-ordered-dither", "o8x8", "{dir}/p.tif"]),
        ("S/W fine (-dither FloydSteinberg)",
         [ours, "--convert", "bw", "--dither", "fine", grey, "{dir}/o.tif"],
         im + [grey, "-dither", "FloydSteinberg", "-monochrome", "{dir}/p.tif"]),
    ]


def fmt_ratio(a, b):
    return f"{a / b:.2f}" if b > 0 else "-"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--build", default=os.path.join(ROOT, "build/release"))
    ap.add_argument("--only", nargs="*", default=[])
    ap.add_argument("--no-disk", action="store_true")
    ap.add_argument("--no-scaling", action="store_true")
    ap.add_argument("--results")
    args = ap.parse_args()
    if not os.access(TIME, os.X_OK):
        sys.exit("compare.py: /usr/bin/time fehlt (Debian-Paket time)")

    ours = os.path.abspath(build_ours(args.build))
    shm = "/dev/shm" if os.path.isdir("/dev/shm") else None
    fast = tempfile.mkdtemp(prefix="vistarel-bench-", dir=shm)
    disk = tempfile.mkdtemp(prefix="vistarel-bench-", dir=os.path.join(ROOT, "build"))
    lines = []
    say = lambda s="": (print(s, flush=True), lines.append(s))
    wanted = lambda label: not args.only or any(w.lower() in label.lower() for w in args.only)
    try:
        make_inputs(ours, fast)
        for f in os.listdir(fast):
            shutil.copy(os.path.join(fast, f), disk)

        def measure(sides, values):
            medians = alternate(sides, fast, {k: os.path.join(fast, v) for k, v in values.items()},
                                args.runs)
            walls = None
            if not args.no_disk:
                walls = alternate(sides, disk, {k: os.path.join(disk, v) for k, v in values.items()},
                                  args.runs)
            return medians, walls

        say(f"Medians of {args.runs} alternated runs; ratio = ours / peer (below 1.0: we are "
            "faster or smaller). CPU and peak on tmpfs, wall on disk.")
        say()
        say("| comparison | input | CPU s ours | CPU s peer | CPU ratio | wall ratio (disk) "
            "| peak MiB ours | peak MiB peer | peak ratio | CPU ratio vs peer without SIMD |")
        say("|---|---|---|---|---|---|---|---|---|---|")
        for label, a, b, nosimd in codec_rows(ours):
            if not wanted(label):
                continue
            for pic in ("photo12", "flat12"):
                sides = [a, b] + ([nosimd] if nosimd else [])
                (ma, mb, *mc), walls = measure(sides, {"in": pic})
                wall = fmt_ratio(walls[0][1], walls[1][1]) if walls else "-"
                extra = fmt_ratio(ma[0], mc[0][0]) if mc else ""
                say(f"| {label} | {pic} 12 MP | {ma[0]:.3f} | {mb[0]:.3f} | "
                    f"**{fmt_ratio(ma[0], mb[0])}** | {wall} | {ma[2]:.1f} | {mb[2]:.1f} | "
                    f"{fmt_ratio(ma[2], mb[2])} | {extra} |")
        for label, a, b in processing_rows(ours):
            if not wanted(label):
                continue
            (ma, mb), walls = measure([Side(a), Side(b)], {"in": "photo12", "grey": "grey12-plain.tif"})
            wall = fmt_ratio(walls[0][1], walls[1][1]) if walls else "-"
            say(f"| {label} | photo12 12 MP | {ma[0]:.3f} | {mb[0]:.3f} | "
                f"**{fmt_ratio(ma[0], mb[0])}** | {wall} | {ma[2]:.1f} | {mb[2]:.1f} | "
                f"{fmt_ratio(ma[2], mb[2])} | |")

        if not args.no_scaling:
            say()
            say("Scaling (photo-like input; CPU ns and peak bytes per pixel, tmpfs):")
            say()
            say("| comparison | MP | ns/px ours | ns/px peer | bytes/px ours | bytes/px peer |")
            say("|---|---|---|---|---|---|")
            pixels = {"photo1": 1155 * 866, "photo12": 4000 * 3000, "photo48": 8000 * 6000}
            for label, a, b, _ in codec_rows(ours):
                if not wanted(label) or "PackBits" in label:
                    continue
                for pic, n in pixels.items():
                    ma, mb = alternate([a, b], fast, {"in": os.path.join(fast, pic)},
                                       max(3, args.runs // 2))
                    say(f"| {label} | {n / 1e6:.1f} | {ma[0] * 1e9 / n:.1f} | {mb[0] * 1e9 / n:.1f}"
                        f" | {ma[2] * 1048576 / n:.2f} | {mb[2] * 1048576 / n:.2f} |")
    finally:
        shutil.rmtree(fast, ignore_errors=True)
        shutil.rmtree(disk, ignore_errors=True)

    if args.results:
        cpu = "?"
        try:
            with open("/proc/cpuinfo") as f:
                cpu = next(l.split(":", 1)[1].strip() for l in f if l.startswith("model name"))
        except (OSError, StopIteration):
            pass
        commit = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"],
                                capture_output=True, text=True).stdout.strip()
        with open(args.results, "w") as f:
            f.write("# Benchmark results\n\n")
            f.write(f"Last run of `bench/compare.py --runs {args.runs}` on {datetime.date.today()}, "
                    f"commit {commit}: {cpu}, {os.cpu_count()} cores, {platform.system()} "
                    f"{platform.release()}.\n\n")
            f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
