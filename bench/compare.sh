#!/usr/bin/env bash
# The copy benchmark: merlox against the tools a user would otherwise type, on the file
# sets users copy, side by side in the same runs.
#
# Every row runs each of its tools RUNS times, the tools taking turns (ABAB, each round
# starting with the next tool), and shows the medians, each with its ratio to the row's
# reference, and the goal with met / NOT met. merlox draws into a detached 80 x 25 tmux
# session (its time taken inside the session, around the program alone) and runs headless
# beside. merlox ends every run with its copies on the device, so every peer is followed
# by `sync -f` on the destination; its time without it is shown beside. Every run copies
# into a fresh destination and begins after a `sync`; making and removing destinations is
# not timed. Sources are in the page cache, sources and destinations on the same disk
# (the file system of $TMPDIR, or /tmp), except where a row says "another disk".
#
# A benchmark, not a test: nothing fails on a duration. On a shared machine timings are
# noisy: the footer says how loaded the machine was; more runs make the medians steadier.
#
# Usage: bench/compare.sh [PROGRAM] [--runs N] [--only NAME[,NAME...]] [--baseline PROGRAM]
#                         [--jobs N] [--quick] [--million] [--list] [--syscalls] [--profile]
#   PROGRAM       the merlox to time (default: build/bin/merlox of this repository); also
#                 --merlox PROGRAM
#   --runs N      runs of every tool in every row (default 5)
#   --only NAMES  the rows to run, by name or family (`--list` shows them): `verify` runs
#                 verify-small and verify-large, `tree` tree and tree-10k, `scale` every
#                 scaling row
#   --baseline P  times another build of merlox beside PROGRAM in every merlox column and
#                 prints PROGRAM / baseline; the MERLOX_JOBS=1 goal asks for it
#   --jobs N      runs merlox with MERLOX_JOBS=N where a row does not set it
#   --quick       sets a tenth of the size, for a check of the script itself
#   --million     adds the peak RSS row of 1,000,000 files (slow to make and to copy)
#   --list        prints the rows' names and what they compare, and ends
#   --syscalls    after the tables, system calls per copied file (strace -c -f) of merlox,
#                 cp -p -R and rsync -a on 5,000 x 4 KiB
#   --profile     after the tables, one merlox run of every row under strace -c -f -w and
#                 one under perf record
# The tables go to standard output, each as soon as its section is done; every round's
# times go to standard error. The whole table with --runs 3 takes an hour or more on a
# busy machine (removing the copies of the large trees between runs is much of it): run
# it in tmux, e.g. tmux new -d 'bench/compare.sh --runs 3 >table.md 2>runs.log'.
# Needs root for the other disk's loop mount (the move row says so otherwise).
set -euo pipefail
export LC_ALL=C

usage() { sed -n '/^# Usage:/,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }
die() { echo "compare.sh: $*" >&2; exit 1; }

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
runs=5 only="" baseline="" jobs="" quick=0 million=0 list=0 syscalls=0 profile=0 merlox=""
while (($#)); do
  case $1 in
    --runs) [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || die "--runs takes a number"; runs=$2; shift ;;
    --only) [[ -n ${2:-} ]] || die "--only takes row names"; only=$2; shift ;;
    --baseline) [[ -n ${2:-} ]] || die "--baseline takes a program"; baseline=$2; shift ;;
    --jobs) [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || die "--jobs takes a number"; jobs=$2; shift ;;
    --quick) quick=1 ;;
    --million) million=1 ;;
    --list) list=1 ;;
    --syscalls) syscalls=1 ;;
    --profile) profile=1 ;;
    --merlox) [[ -n ${2:-} ]] || die "--merlox takes a program"; merlox=$2; shift ;;
    -h | --help) usage; exit 0 ;;
    -*) usage >&2; exit 2 ;;
    *) [[ -z $merlox ]] || die "one program only (and --baseline for another)"; merlox=$1 ;;
  esac
  shift
done

source "$here/lib/sets.sh"
source "$here/lib/runs.sh"
source "$here/lib/table.sh"
source "$here/lib/probes.sh"
source "$here/lib/rows.sh"
source "$here/lib/profile.sh"

if ((list)); then
  list_rows
  exit 0
fi
check_only

absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
: "${merlox:=$repo/build/bin/merlox}"
[[ -x $merlox ]] || die "no program at $merlox (build it: cmake -S . -B build && cmake --build build -j8)"
merlox=$(absolute "$merlox")
if [[ -n $baseline ]]; then
  [[ -x $baseline ]] || die "no baseline program at $baseline"
  baseline=$(absolute "$baseline")
fi

# The environment of the runs is the script's own: no drive maps, printers or default
# command reach merlox, so drive C is the host root.
unset MX NO_COLOR
for variable in $(compgen -e); do
  [[ $variable == MERLOX_* ]] && unset "$variable"
done

# Tools: the peers are installed when missing; rclone's columns say so when it cannot be.
install() {
  local package=$1
  echo "installing $package" >&2
  apt-get install -y "$package" >/dev/null 2>&1 ||
    { apt-get update >/dev/null 2>&1 && apt-get install -y "$package" >/dev/null 2>&1; }
}
need() {
  local command=$1 package=${2:-$1}
  command -v "$command" >/dev/null && return 0
  install "$package" || die "$command is needed (apt-get install $package)"
}
need tmux
need rsync
need cc gcc
need diff diffutils
[[ -x /usr/bin/time ]] || install time || die "/usr/bin/time is needed (apt-get install time)"
((syscalls || profile)) && need strace
((profile)) && need perf linux-perf
have_rclone=1
command -v rclone >/dev/null || install rclone || have_rclone=0

work=$(mktemp -d "${TMPDIR:-/tmp}/merlox-bench.XXXXXX")
socket=merlox-bench-$$
disk2=""
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  [[ -n $disk2 ]] && umount "$disk2" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

tools_dir=$work/tools
mkdir -p "$tools_dir" "$work/sets"
cc -O2 -o "$tools_dir/drop_pages" "$here/drop_pages.c" || die "cannot compile drop_pages.c"
cc -O2 -o "$tools_dir/make_files" "$here/make_files.c" || die "cannot compile make_files.c"

# The other disk of the move row: an ext4 image on a loop device (its backing file is on
# the same disk as the sources, but it is a file system of its own, flushed on its own).
mount_disk2() {
  [[ -n $disk2 ]] && return 0
  mkdir -p "$work/disk2"
  truncate -s 1G "$work/disk2.img" && mkfs.ext4 -q -F "$work/disk2.img" 2>/dev/null &&
    mount -o loop "$work/disk2.img" "$work/disk2" 2>/dev/null || return 1
  disk2=$work/disk2
}

load_samples=()
cpu_before=$(head -1 /proc/stat)
started=$(date '+%Y-%m-%d %H:%M')
{
  echo "## merlox benchmark, $started"
  echo
  echo "program $merlox ($("$merlox" --version 2>/dev/null || echo "no version"))"
  [[ -n $baseline ]] && echo "baseline $baseline"
  echo "medians of $runs runs of every tool, tools taking turns; ratios to the row's reference in ()"
  echo "sets in $(df --output=source,fstype "$work" | tail -1 | tr -s ' ') $([[ $quick == 1 ]] && echo "(--quick: a tenth of the size)")"
}

run_rows

# --- The footer: how loaded the machine was ---------------------------------------------
cpu_after=$(head -1 /proc/stat)
busy=$(awk -v a="$cpu_before" -v b="$cpu_after" 'BEGIN {
  n = split(a, x, " "); split(b, y, " ")
  for (i = 2; i <= n; i++) { d = y[i] - x[i]; total += d; if (i == 5 || i == 6) idle += d }
  printf "%.0f", total ? 100 * (total - idle) / total : 0 }')
load=$(printf '%s\n' "${load_samples[@]:-0}" | sort -g |
  awk '{ v[NR] = $1 } END { printf "%s / %s / %s", v[1], v[int((NR + 1) / 2)], v[NR] }')
{
  echo
  echo "Machine: $(nproc) CPUs, $busy% busy on average from start to end (every process," \
    "this script's included); 1-minute load at the runs' starts min / median / max: $load;" \
    "started $started, ended $(date '+%H:%M')."
  ((have_rclone)) || echo "rclone: not installed and not installable here; its columns are empty."
}
profile_after
