#!/usr/bin/env python3
"""The summary of one benchmark run: a table of ratios and a chart.

Reads the Google Benchmark JSON files of a run directory (one per program, as scripts/bench.sh
writes them), takes each program's pairs from the run's context ("mire_ratio_N": ours, peer
and the peer in words, tab-separated; see bench/common/bench_ratio.h) and prints one table:
per hot path, ours against the peer named in words, both times and the speed ratio (peer time
over ours: above 1 ours is faster). Times are medians when the run had repetitions. With
gnuplot on the machine it also draws the ratios as benchmarks.svg beside the JSON.

    bench_summary.py RUN_DIR
"""
import glob
import json
import math
import os
import shutil
import subprocess
import sys

UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load(path):
    with open(path) as f:
        report = json.load(f)
    times = {}
    medians = False
    for run in report.get("benchmarks", []):
        if run.get("error_occurred"):
            continue
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
            continue
        if run.get("run_type") == "iteration" and run.get("repetitions", 1) > 1:
            continue
        times[run["run_name"]] = run["real_time"] * UNITS[run.get("time_unit", "ns")]
        medians = medians or run.get("run_type") == "aggregate"
    pairs = []
    context = report.get("context", {})
    for key in sorted((k for k in context if k.startswith("mire_ratio_")),
                      key=lambda k: int(k.rsplit("_", 1)[1])):
        ours, peer, words = (context[key].split("\t") + ["", ""])[:3]
        pairs.append((ours, peer, words or peer))
    return context, times, pairs, medians


def human(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return "%.3g %s" % (ns / scale, unit)
    return "%.3g ns" % ns


def ratio(speed):
    return ("%.0fx" if speed >= 100 else "%.2fx" if speed >= 0.1 else "%.2gx") % speed


def chart(rows, out_dir, context):
    if shutil.which("gnuplot") is None:
        print("(no gnuplot here: no chart drawn)")
        return None
    data = os.path.join(out_dir, "benchmarks.tsv")
    with open(data, "w") as f:
        for program, ours, words, _, _, speed in rows:
            colour = 0x2E7D32 if speed >= 1 else 0xC62828
            f.write("%s: %s vs %s\t%.6g\t%d\t%s\n" % (program, ours, words, speed, colour,
                                                     ratio(speed)))
    speeds = [row[5] for row in rows]
    low = min(min(speeds), 1.0) / 1.5
    high = max(max(speeds), 1.0) * 3
    svg = os.path.join(out_dir, "benchmarks.svg")
    first, last = math.floor(math.log2(low)), math.ceil(math.log2(high))
    step = max(1, (last - first) // 12)
    tics = ", ".join('"%s" %r' % ("%dx" % 2 ** k if k >= 0 else "1/%dx" % 2 ** -k, 2.0 ** k)
                     for k in range(first, last + 1) if k % step == 0)
    height = 120 + 16 * len(rows)
    title = "Speed of ours against each peer (peer time / our time), %s, %s" % (
        context.get("host_name", "this machine"), context.get("date", "")[:10])
    script = """
set terminal svg size 1500,%(height)d dynamic noenhanced font "DejaVu Sans,10" background rgb "white"
set output "%(svg)s"
set datafile separator "\\t"
set title "%(title)s"
set logscale x 2
set xrange [%(low)g:%(high)g]
set yrange [%(count)d:-1]
set ytics nomirror scale 0 font ",8"
set xtics nomirror (%(tics)s)
set grid xtics lc rgb "#dddddd"
set xlabel "right of 1: ours is faster; left of 1: the peer is faster (log scale)"
set arrow from 1, graph 0 to 1, graph 1 nohead lc rgb "#444444"
set lmargin 80
set style fill solid 0.85 noborder
unset key
plot "%(data)s" using ($2 < 1 ? $2 : 1):0:($2 < 1 ? $2 : 1):($2 > 1 ? $2 : 1):($0 - 0.38):($0 + 0.38):3:ytic(1) with boxxyerror lc rgb variable, \\
     "" using ($2 > 1 ? $2 : 1):0:(" ".strcol(4)) with labels left font ",8"
""" % {"height": height, "svg": svg, "title": title.replace('"', "'"), "low": low,
       "high": high, "count": len(rows), "data": data, "tics": tics}
    subprocess.run(["gnuplot"], input=script.encode(), check=True)
    return svg


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    run_dir = sys.argv[1]
    rows, missing = [], []
    context = {}
    medians = False
    for path in sorted(glob.glob(os.path.join(run_dir, "*.json"))):
        program = os.path.basename(path)[: -len(".json")]
        program = program[: -len("_bench")] if program.endswith("_bench") else program
        context, times, pairs, program_medians = load(path)
        medians = medians or program_medians
        for ours, peer, words in pairs:
            if ours in times and peer in times and times[ours] > 0 and times[peer] > 0:
                rows.append((program, ours, words, times[ours], times[peer],
                             times[peer] / times[ours]))
            else:
                missing.append("%s: %s vs %s" % (program, ours, peer))
    if not rows:
        sys.exit("bench_summary: no pairs measured in " + run_dir)
    widths = [max(len(r[i]) for r in rows) for i in range(3)]
    header = ("program", "hot path (ours)", "against")
    line = "%-*s  %-*s  %-*s  %10s  %10s  %8s"
    text = [line % (widths[0], header[0], widths[1], header[1], widths[2], header[2],
                    "ours", "peer", "speed")]
    for program, ours, words, ours_ns, peer_ns, speed in rows:
        text.append(line % (widths[0], program, widths[1], ours, widths[2], words,
                            human(ours_ns), human(peer_ns), ratio(speed)))
    text.append("speed: the peer's time over ours (above 1.00x ours is faster); times per "
                "operation, %s" % ("medians of the repetitions" if medians else "one repetition"))
    for pair in missing:
        text.append("not measured: " + pair)
    summary = "\n".join(text) + "\n"
    with open(os.path.join(run_dir, "summary.txt"), "w") as f:
        f.write(summary)
    sys.stdout.write(summary)
    svg = chart(rows, run_dir, context)
    if svg:
        print("chart: " + svg)


if __name__ == "__main__":
    main()
