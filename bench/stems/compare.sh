#!/bin/bash
# The separation networks' forward pass beside PyTorch running the same
# network with the same weights (bench/stems/torch_counterpart.py): Demucs v4
# and v3 on one 7.8-s segment, one Spleeter stem network on one chunk, on one
# and three threads, the minimum of five runs each, with each process's peak
# resident memory (/usr/bin/time -v), the v4 pass on one thread on each of the
# cores with the three-thread speed-up against their mean, alternating rounds
# of one- and three-thread passes with each round's speed-up, one-thread passes
# on all the cores at once, and a whole 30-s v4 separation on three threads
# with its profile line.
#
#   bench/stems/compare.sh [BUILD]      (BUILD: the optimised build, default build/opt)
#
# CORES (default 12-14) are the cores the runs are pinned to: the one-thread
# runs take the first of them. RUNS (default 5) the repetitions, ROUNDS
# (default 5) the alternating one- and three-thread v4 passes. BENCH names
# another build of the benchmark program (an earlier one, to compare),
# PYTORCH=0 leaves the PyTorch runs out and NETS (default "v4 v3 spleeter")
# picks the networks. Set-up: installs Debian's python3-torch when
# /usr/bin/python3 lacks it.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build/opt}" && pwd)
cores=${CORES:-12-14}
one=${cores%%[-,]*}
runs=${RUNS:-5}
rounds=${ROUNDS:-5}
python=/usr/bin/python3
bench=${BENCH:-$build/bench/stems/orvl_bench_stems}
pytorch=${PYTORCH:-1}
nets=${NETS:-v4 v3 spleeter}

if [ "$pytorch" != 0 ] && ! "$python" -c "import torch" 2>/dev/null; then
    apt-get install -y python3-torch >/dev/null
fi
[ -x "$bench" ] || { echo "no $bench: build the target orvl_bench_stems first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
models=$build/test-models

# The program's runs also write the generated model files the PyTorch runs read.
# prog FILTER CPUS -> "seconds cpu_seconds peak_MB" (the least of the runs)
prog() {
    (cd "$build/bench/stems" && taskset -c "$2" /usr/bin/time -v "$bench" --benchmark_filter="$1" \
        --benchmark_repetitions="$runs" --benchmark_format=csv >"$work/out" 2>"$work/err") || {
        cat "$work/err" >&2
        exit 1
    }
    local best peak
    # CSV: name,iterations,real_time,cpu_time,time_unit,...; the repetitions' rows, not the aggregates.
    best=$(grep -v '_mean\|_median\|_stddev\|_cv' "$work/out" | awk -F, '/^"BM_/ {
        t = $3; c = $4; u = $5; gsub(/"/, "", u);
        f = 1; if (u == "ms") f = 1e-3; else if (u == "us") f = 1e-6; else if (u == "ns") f = 1e-9;
        t *= f; c *= f;
        if (m == "" || t < m) m = t; if (mc == "" || c < mc) mc = c } END { printf "%.3f %.3f", m, mc }')
    peak=$(awk '/Maximum resident set size/ { printf "%.0f", $NF / 1024 }' "$work/err")
    echo "$best $peak"
}

# torch NETWORK CPUS THREADS -> "seconds cpu_seconds peak_MB"
torch_run() {
    if [ "$pytorch" = 0 ]; then
        echo "0 0 0"
        return
    fi
    local weights=""
    case $1 in
        v4) weights=$(ls "$models"/demucs-4s-*.bin | head -1) ;;
        v3) weights=$(ls "$models"/demucs-v3-*.bin | head -1) ;;
    esac
    taskset -c "$2" /usr/bin/time -v "$python" "$here/torch_counterpart.py" "$1" $weights --threads "$3" \
        --runs "$runs" >"$work/tout" 2>"$work/terr" || {
        cat "$work/terr" >&2
        exit 1
    }
    local best peak
    best=$(awk '/^min/ { printf "%.3f %.3f", $2, $4 }' "$work/tout")
    peak=$(awk '/Maximum resident set size/ { printf "%.0f", $NF / 1024 }' "$work/terr")
    echo "$best $peak"
}

# Seconds are the least wall-clock time of the runs, "cpu" the least process CPU time.
printf '%-9s %7s %10s %8s %8s %10s %8s %8s %7s\n' network threads program_s cpu peak_MB pytorch_s cpu peak_MB ratio
for net in $nets; do
    case $net in
        v4) filter=BM_DemucsV4Segment ;;
        v3) filter=BM_DemucsV3Segment ;;
        spleeter) filter=BM_SpleeterNetwork ;;
    esac
    for threads in 1 3; do
        cpus=$cores
        [ "$threads" = 1 ] && cpus=$one
        read -r ps pc pm <<<"$(prog "$filter/$threads/" "$cpus")"
        read -r ts tc tm <<<"$(torch_run "$net" "$cpus" "$threads")"
        printf '%-9s %7d %10.3f %8.3f %8d %10.3f %8.3f %8d %7.2f\n' "$net" "$threads" "$ps" "$pc" "$pm" "$ts" "$tc" \
            "$tm" "$(awk -v a="$ps" -v b="$ts" 'BEGIN { print (b > 0 ? a / b : 0) }')"
        [ "$net" = v4 ] && eval "v4_$threads=$ps"
    done
done

# A virtual machine's cores need not run at one speed: the v4 pass on one
# thread on each of the cores, and the three-thread pass against their mean.
if [ -n "${v4_1:-}" ] && [ -n "${v4_3:-}" ]; then
    list=()
    IFS=, read -ra parts <<<"$cores"
    for p in "${parts[@]}"; do
        if [[ $p == *-* ]]; then list+=($(seq "${p%-*}" "${p#*-}")); else list+=("$p"); fi
    done
    times=("$v4_1")
    for c in "${list[@]:1}"; do
        read -r s _ _ <<<"$(prog BM_DemucsV4Segment/1/ "$c")"
        times+=("$s")
    done
    echo
    echo "v4 one thread on cores ${list[*]}: ${times[*]} s"
    awk -v t="$v4_3" -v first="$v4_1" -v all="${times[*]}" 'BEGIN {
        n = split(all, v, " "); m = 0; for (i = 1; i <= n; ++i) m += v[i]; m /= n;
        printf "three threads %.3f s: %.2fx the first core, %.2fx the mean one-thread time (%.3f s)\n", t, first / t, m / t, m }'

    # The cores' speed also drifts from minute to minute, which moves the two
    # minima apart: rounds of one pass on one thread and then one on three,
    # each round's speed-up, and their median.
    ratios=()
    for r in $(seq "$rounds"); do
        read -r a _ _ <<<"$(runs=1 prog BM_DemucsV4Segment/1/ "$one")"
        read -r b _ _ <<<"$(runs=1 prog BM_DemucsV4Segment/3/ "$cores")"
        ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')")
        echo "round $r: one thread $a s, three threads $b s: ${ratios[-1]}x"
    done
    printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END {
        printf "median speed-up of %d rounds: %.2fx\n", NR, NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'

    # What the machine allows: one-thread passes on each of the cores at the
    # same time, so that they share the caches and memory as three threads do,
    # but wait for nothing; a third of their mean is a three-thread pass
    # without any cost of sharing the work.
    pids=()
    for c in "${list[@]}"; do
        (cd "$build/bench/stems" && taskset -c "$c" "$bench" --benchmark_filter=BM_DemucsV4Segment/1/ \
            --benchmark_repetitions=1 --benchmark_format=csv >"$work/side$c" 2>/dev/null) &
        pids+=($!)
    done
    wait "${pids[@]}"
    side=$(for c in "${list[@]}"; do awk -F, '/^"BM_/ { printf "%.3f ", $3 }' "$work/side$c"; done)
    side=${side% }
    awk -v all="$side" -v t="$v4_3" 'BEGIN {
        n = split(all, v, " "); m = 0; for (i = 1; i <= n; ++i) m += v[i]; m /= n;
        printf "one-thread passes side by side: %s s; a third of their mean %.3f s, against which the three-thread pass (%.3f s) runs at %.0f %%\n",
            all, m / 3, t, 100 * m / 3 / t }'
fi

# The whole separation: seconds per second of audio, peak memory and the profile line.
(cd "$build/bench/stems" && taskset -c "$cores" /usr/bin/time -v "$bench" \
    --benchmark_filter='BM_DemucsSeparation/3/' >"$work/out" 2>"$work/err") || { cat "$work/err" >&2; exit 1; }
echo
grep '^BM_' "$work/out"
awk '/Maximum resident set size/ { printf "process peak: %.0f MB\n", $NF / 1024 }' "$work/err"
grep '\[orvelin\] stems: demucs' "$work/err" | tail -1 || true
