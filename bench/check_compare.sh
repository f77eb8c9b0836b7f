#!/usr/bin/env bash
# The check benchmark: merlox --check against sha256sum -c and xargs -P8 sha256sum.
#
# Builds the Release program (build-release/ beside this directory) unless one is given,
# makes two file sets in a temporary directory on the disk that holds TMPDIR (removed at
# the end, also on Ctrl-C), each with its checksum list MX.SHA256 made by sha256sum, and
# times every tool on every set, the tools alternating run by run. Before every run the
# cached pages of the set's files are dropped (drop_pages.c), so each tool reads from the
# device, as merlox --check does by itself. Prints one table of medians and ratios.
#
#   8 x 64 MiB; 5,000 x 4 KiB
#   merlox --check .            proves every listed file, tells the unlisted ones
#   sha256sum -c MX.SHA256      the same proof, one file after the other
#   xargs -P8 sha256sum         hashes the same files eight at a time (compares nothing)
#
# merlox runs without a terminal (its output into /dev/null), as from a script; at a
# terminal it also sizes the listed files first, for its progress line.
# A benchmark, not a test: nothing fails on a duration.
#
# Usage: bench/check_compare.sh [--runs N] [--quick] [--merlox PATH] [--jobs N]
#   --runs N       runs of every tool on every set (default 5; 3 with --quick)
#   --quick        sets of an eighth of the size, for a check of the script itself
#   --merlox PATH  times this program instead of building one
#   --jobs N       runs merlox with MERLOX_JOBS=N; its own default else
set -euo pipefail
export LC_ALL=C

usage() { sed -n '/^# Usage:/,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }
die() { echo "check_compare.sh: $*" >&2; exit 1; }

runs="" quick=0 merlox="" jobs=""
while (($#)); do
  case $1 in
    --runs) [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || die "--runs takes a number"; runs=$2; shift ;;
    --quick) quick=1 ;;
    --merlox) [[ -n ${2:-} ]] || die "--merlox takes a path"; merlox=$2; shift ;;
    --jobs) [[ ${2:-} =~ ^[1-8]$ ]] || die "--jobs takes a number from 1 to 8"; jobs=$2; shift ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
  shift
done
command -v cc >/dev/null || die "cc is needed (apt-get install gcc)"
command -v sha256sum >/dev/null || die "sha256sum is needed (apt-get install coreutils)"

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
if [[ -z $merlox ]]; then
  echo "building the Release program in $repo/build-release" >&2
  cmake -S "$repo" -B "$repo/build-release" -DCMAKE_BUILD_TYPE=Release -DMERLOX_TESTS=OFF \
    >/dev/null || die "cmake could not configure $repo"
  cmake --build "$repo/build-release" -j8 --target merlox >/dev/null || die "the build failed"
  merlox=$repo/build-release/bin/merlox
fi
[[ -x $merlox ]] || die "no program at $merlox"
merlox=$(cd "$(dirname "$merlox")" && pwd)/$(basename "$merlox")

if ((quick)); then
  : "${runs:=3}"
  n_large=8 large_kib=8192 n_small=625
else
  : "${runs:=5}"
  n_large=8 large_kib=65536 n_small=5000
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/merlox-check-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
cc -O2 -o "$work/drop_pages" "$here/drop_pages.c" || die "cannot compile drop_pages.c"

# make_set DIR COUNT KIB: COUNT files of KIB KiB of random bytes, and their list.
make_set() {
  mkdir -p "$1"
  local i
  for ((i = 0; i < $2; i++)); do
    head -c "$(($3 * 1024))" /dev/urandom >"$1/f$i.bin"
  done
  (cd "$1" && find . -type f ! -name MX.SHA256 -printf '%P\0' | sort -z |
    xargs -0 sha256sum -- >MX.SHA256)
}
echo "making the sets in $work" >&2
make_set "$work/large" "$n_large" "$large_kib"
make_set "$work/small" "$n_small" 4
sync

# The commands, run in the set's directory; each must succeed.
tool_merlox() { MERLOX_JOBS=${jobs:-} "$merlox" --check . >/dev/null; }
tool_sha256sum() { sha256sum --quiet -c MX.SHA256 >/dev/null; }
tool_xargs() {
  local files per
  files=$(find . -type f ! -name MX.SHA256 | wc -l)
  per=$(((files + 7) / 8))
  find . -type f ! -name MX.SHA256 -print0 | xargs -0 -P8 -n "$per" sha256sum -- >/dev/null
}
tools=(merlox sha256sum xargs)

# time_run SET TOOL: seconds of one run, its set's pages dropped first.
time_run() {
  "$work/drop_pages" "$work/$1"
  local start end
  start=$(date +%s.%N)
  (cd "$work/$1" && "tool_$2") || die "$2 failed on $1"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-16s %10s %14s %7s %12s %7s\n' set "merlox" "sha256sum -c" ratio "xargs -P8" ratio
for set in large small; do
  declare -A times=()
  for ((r = 0; r < runs; r++)); do
    # The tools take turns, each starting in another place run by run.
    for ((k = 0; k < ${#tools[@]}; k++)); do
      tool=${tools[$(((k + r) % ${#tools[@]}))]}
      times[$tool]+="$(time_run "$set" "$tool") "
    done
  done
  m=$(tr ' ' '\n' <<<"${times[merlox]}" | grep . | median)
  s=$(tr ' ' '\n' <<<"${times[sha256sum]}" | grep . | median)
  x=$(tr ' ' '\n' <<<"${times[xargs]}" | grep . | median)
  case $set in
    large) label="$n_large x $((large_kib / 1024)) MiB" ;;
    small) label="$n_small x 4 KiB" ;;
  esac
  awk -v l="$label" -v m="$m" -v s="$s" -v x="$x" \
    'BEGIN { printf "%-16s %9.3fs %13.3fs %6.2fx %11.3fs %6.2fx\n", l, m, s, m / s, x, m / x }'
  unset times
done
echo "(medians of $runs runs; ratio = merlox / the tool; caches dropped before every run)"
