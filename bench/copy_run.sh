#!/usr/bin/env bash
# Times the copy run of merlox, drawing into a real terminal (a detached tmux session),
# against cp and rsync -a on the same two file sets:
#   (a) 5,000 files of 4 KiB      (b) 8 files of 64 MiB
# Each tool copies each set RUNS times into a fresh destination; the median wall time is
# reported with the ratios merlox/cp and merlox/rsync. A benchmark, not a test: nothing
# fails on a duration.
#
# Usage: bench/copy_run.sh [path/to/merlox] [runs]   (default build/bin/merlox, 5 runs)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
merlox=${1:-$here/build/bin/merlox}
runs=${2:-5}
[[ -x $merlox ]] || { echo "no merlox at $merlox (build first)" >&2; exit 1; }
command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 1; }
command -v rsync >/dev/null || { echo "rsync is needed (apt-get install rsync)" >&2; exit 1; }

work=$(mktemp -d /tmp/merlox-bench.XXXXXX)
socket=merlox-bench-$$
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "creating the file sets in $work"
mkdir -p "$work/seta" "$work/setb"
head -c $((5000 * 4096)) /dev/urandom > "$work/pool"
split -a 4 -d -b 4096 "$work/pool" "$work/seta/f"
rm "$work/pool"
for i in 1 2 3 4 5 6 7 8; do
  head -c $((64 * 1024 * 1024)) /dev/urandom > "$work/setb/big$i.bin"
done
cat "$work"/seta/* "$work"/setb/* > /dev/null  # every tool reads from the page cache

now() { date +%s.%N; }

# One merlox run in a fresh 80 x 25 tmux session. Drive M is the work directory, so the
# command names M:\SETA\*.* and M:\OUT. The session's shell signals when merlox is done.
run_merlox() {
  local set=$1
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
    "MERLOX_DRIVE_M='$work' '$merlox' 'M:\\${set^^}\\*.*' 'M:\\OUT' </dev/null; tmux -L $socket wait-for -S done" \
    \; set-option -g default-terminal xterm-256color
  tmux -L "$socket" wait-for done
  tmux -L "$socket" kill-server 2>/dev/null || true
}
run_cp() { cp -p "$work/$1"/* "$work/out/"; }
run_rsync() { rsync -a "$work/$1/" "$work/out/"; }

# Median of RUNS timings of one tool on one set, in seconds.
time_tool() {
  local tool=$1 set=$2 times=()
  for ((r = 0; r < runs; r++)); do
    rm -rf "$work/out" && mkdir "$work/out" && sync
    local start end
    start=$(now)
    "run_$tool" "$set"
    end=$(now)
    local copied
    copied=$(find "$work/out" -type f | wc -l)
    local want
    want=$(find "$work/$set" -type f | wc -l)
    [[ $copied == "$want" ]] || { echo "$tool copied $copied of $want files" >&2; exit 1; }
    times+=("$(echo "$end - $start" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

report() {
  local set=$1 label=$2 goal=$3
  local m c s
  m=$(time_tool merlox "$set")
  c=$(time_tool cp "$set")
  s=$(time_tool rsync "$set")
  printf '%-22s merlox %7.3fs  cp %7.3fs  rsync -a %7.3fs  merlox/cp %5.2f (goal %s)  merlox/rsync %5.2f (goal < 1)\n' \
    "$label" "$m" "$c" "$s" "$(echo "$m / $c" | bc -l)" "$goal" "$(echo "$m / $s" | bc -l)"
}

echo "median of $runs runs each"
report seta "(a) 5,000 x 4 KiB" 1.5
report setb "(b) 8 x 64 MiB" 1.2
