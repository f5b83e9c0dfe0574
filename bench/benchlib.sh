# Shared by the benchmark scripts: finding the build tree they measure, and
# reading a process's memory and CPU from /proc.

# bench_build_tree ARGS...: takes the build tree from the command line and
# sets build, demo and program, or stops with the usage.
bench_build_tree() {
    if (($# < 1)); then
        echo "usage: $0 BUILD_DIR" >&2
        exit 2
    fi
    build=$(readlink -f "$1")
    # shellcheck disable=SC2034
    demo=$build/demo program=$build/app/zvonkushka
}
# bench_need FILE...: stops when the build tree lacks one of them.
bench_need() {
    local f
    for f; do
        [[ -e $f ]] || { echo "missing $f: build the tree first" >&2; exit 2; }
    done
}

hz=$(getconf CLK_TCK)
load() { cut -d' ' -f1-3 /proc/loadavg; }
# status_kb PID FIELD: a "kB" field of /proc/PID/status (VmRSS, VmHWM...).
status_kb() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
# cpu_percent PID SECONDS: share of one core the process used over SECONDS.
cpu_percent() {
    local a b
    a=$(cpu_ticks "$1")
    sleep "$2"
    b=$(cpu_ticks "$1")
    awk -v a="$a" -v b="$b" -v hz="$hz" -v s="$2" 'BEGIN { printf "%.2f", 100 * (b - a) / hz / s }'
}
# run_ns PID: nanoseconds on a CPU so far, summed over the process's live
# threads (the scheduler's own count, not 10 ms ticks).
run_ns() {
    local t n sum=0
    for t in /proc/"$1"/task/*/schedstat; do
        read -r n _ <"$t" 2>/dev/null && sum=$((sum + n))
    done
    echo "$sum"
}
# cpu_share PID SECONDS: as cpu_percent, to a thousandth of a per cent; a
# thread that ends meanwhile is not counted.
cpu_share() {
    local a b t0
    a=$(run_ns "$1") t0=$EPOCHREALTIME
    sleep "$2"
    b=$(run_ns "$1")
    awk -v a="$a" -v b="$b" -v t0="$t0" -v t1="$EPOCHREALTIME" 'BEGIN { printf "%.3f", 100 * (b - a) / 1e9 / (t1 - t0) }'
}
