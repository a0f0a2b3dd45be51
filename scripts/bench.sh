#!/usr/bin/env bash
# Runs every benchmark program of bench/ on a Release build and writes the
# results: docs/bench-results.json (every program's Google Benchmark JSON,
# one run) and docs/bench-results.txt (the machine, then each workload with
# our figure, the peer's figure from the same program run and their ratio).
# Installs what is missing and builds first (scripts/setup.sh bench).
# Usage: scripts/bench.sh [BUILD_DIR]        (default build-bench)
# QUILLARC_BENCH_FILTER=regex limits the benchmarks run in every program.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
scripts/setup.sh bench "$build"
export QUILLARC_BIN=$(cd "$build" && pwd)

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
filter=${QUILLARC_BENCH_FILTER:-.}
for program in "$build"/*_bench; do
    name=$(basename "$program")
    echo "== $name"
    "$program" --benchmark_filter="$filter" --benchmark_out="$results/$name.json" \
        --benchmark_out_format=json
done

mkdir -p docs
{
    echo "quillarc benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
    echo "machine: $(lscpu | sed -n 's/^Model name: *//p' | head -n 1), $(nproc) cores," \
        "$(free -m | awk '/^Mem:/ {print $2}') MiB memory, load $(cut -d' ' -f1-3 /proc/loadavg)"
    echo
} > docs/bench-results.txt

python3 - "$results" >> docs/bench-results.txt <<'EOF'
import glob, json, os, re, sys

runs = {}
for path in sorted(glob.glob(os.path.join(sys.argv[1], "*.json"))):
    with open(path) as f:
        text = f.read()
    if text.strip():  # a program whose benchmarks were all filtered out writes nothing
        runs[os.path.basename(path)[:-5]] = json.loads(text)
json.dump(runs, open("docs/bench-results.json", "w"), indent=1)

bench = {}
for program, run in runs.items():
    for b in run.get("benchmarks", []):
        if b.get("run_type", "iteration") == "iteration" and not b.get("error_occurred"):
            # "startup/iterations:10/manual_time" is "startup"
            bench[re.sub(r"/(iterations|manual_time|real_time)[^/]*", "", b["name"])] = b

def ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
    return b["real_time"] * scale

def row(what, ours, peer=None, target=""):
    if ours not in bench:
        return
    o = ms(bench[ours])
    if peer and peer in bench:
        p = ms(bench[peer])
        word = "faster" if p >= o else "slower"
        print(f"{what:44s} {o:10.4f} ms  peer {p:10.4f} ms  {max(p / o, o / p):6.2f}x {word}  {target}")
    else:
        print(f"{what:44s} {o:10.4f} ms  {target}")

print("workload                                       ours           peer (same run)                  target")
lookup = bench.get("BM_findglyph"), bench.get("BM_findglyphlinear")
if all(lookup):
    o, p = ms(lookup[0]), ms(lookup[1])
    print(f"{'glyph lookup, 1000 characters':44s} {o * 1000:10.3f} us  linear {p * 1000:10.3f} us  {p / o:6.0f}x faster  >= 1000x")
for name in sorted(bench, key=lambda n: [int(x) if x.isdigit() else x for x in re.split(r"(\d+)", n)]):
    m = re.match(r"editor/size:(\d+)/style:(\d)$", name)
    if m:
        row(f"editor redraw size {m[1]} style {m[2]}", name, f"pango/size:{m[1]}/style:{m[2]}", "<= 8 ms, faster than pango")
for name in sorted(bench, key=lambda n: [int(x) if x.isdigit() else x for x in re.split(r"(\d+)", n)]):
    m = re.match(r"editor_cold/size:(\d+)/style:(\d)$", name)
    if m:
        row(f"editor first draw (cache empty) {m[1]} style {m[2]}", name, f"pango_layout/size:{m[1]}/style:{m[2]}", "<= 2x pango_layout")
for name in sorted(bench, key=lambda n: [int(x) if x.isdigit() else x for x in re.split(r"(\d+)", n)]):
    m = re.match(r"editor_type/width:(\d+)/size:(\d+)/style:(\d)$", name)
    if m:
        row(f"one hanzi typed, {m[1]} wide, size {m[2]} style {m[3]}", name, f"pango_type/width:{m[1]}/size:{m[2]}/style:{m[3]}", "faster than pango_layout")
row("flight frame, default line", "flightframe/defaultline", "cairoframe/defaultline", "faster than cairo")
row("flight frame, full line", "flightframe/fullline", "cairoframe/fullline", "<= 1.5 ms, faster than cairo")
row("flight frame, 79 bytes of the densest glyph", "flightframe/complexline", "cairoframe/complexline")
for name in sorted(bench):
    if name.startswith("keystroke/"):
        row(f"input method letter {name[10:]}", name, None, "<= 0.5 ms")
for stat, target in (("median", "<= 16 ms"), ("p90", "no slower than gedit")):
    o, p = bench.get("keylatency/quillarc"), bench.get("keylatency/gedit")
    if o and p:
        ov, pv = (ms(o), ms(p)) if stat == "median" else (o["p90_ms"], p["p90_ms"])
        word = "faster" if pv >= ov else "slower"
        print(f"{'key to screen (Xvfb), ' + stat:44s} {ov:10.4f} ms  gedit {pv:9.4f} ms  {max(pv / ov, ov / pv):6.2f}x {word}  {target}")
if "startup" in bench:
    b = bench["startup"]
    row("start to first shown frame (Xvfb)", "startup", "startup_emptywindow", "<= 1.25x the empty window")
    steps = sorted((v, k[3:]) for k, v in b.items() if k.startswith("at_"))
    for v, k in steps:
        print(f"    {k:40s} at {v:8.1f} ms after main began")
    if "idle_rss_mib" in b:
        e = bench.get("startup_emptywindow", {}).get("idle_rss_mib")
        peer = f"  empty window {e:10.1f} MiB  {b['idle_rss_mib'] / e:6.2f}x" if e else ""
        print(f"{'resident memory, GTK program idle':44s} {b['idle_rss_mib']:10.1f} MiB{peer}  <= 1.25x the empty window, <= 60 MB")
if "flightmemory" in bench:
    b = bench["flightmemory"]
    print(f"{'resident memory, headless program idle':44s} {b['before']:10.1f} MiB  <= 60 MB")
    for k in ("defaultline", "fullline", "complexline"):
        if k + "_peak" in b:
            print(f"{'resident memory, peak of a flight ' + k:44s} {b[k + '_peak']:10.1f} MiB  <= 200 MB")
rates = [(k[11:], bench[k]) for k in ("pinyineval/quillarc", "pinyineval/libime") if k in bench]
if rates:
    print()
    print("Pinyin, real-text set (tests/data/pinyin-eval), first candidate in percent; target: libime's in every column")
    print(f"{'engine':10s} {'2-3':>6s} {'4-6':>6s} {'7-10':>6s} {'11-16':>6s} {'all':>6s} {'initials':>9s} {'in first 5':>11s}")
    for engine, b in rates:
        cells = [b[k] for k in ("b2_3", "b4_6", "b7_10", "b11_16", "all")]
        print(f"{engine:10s} " + " ".join(f"{v:6.1f}" for v in cells) + f" {b['initials']:9.1f} {b['initials5']:11.1f}")
print()
print("every figure: real time per iteration, one program run each; raw results in docs/bench-results.json")
EOF
cat docs/bench-results.txt
