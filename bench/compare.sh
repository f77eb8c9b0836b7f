#!/usr/bin/env bash
# The copy benchmark: merlox against cp -p and rsync -a on the file sets users copy.
#
# Builds the Release programs (build-release/ beside this directory), makes the file sets in
# a temporary directory (removed at the end, also on Ctrl-C), copies each set with every
# tool of its row, the tools alternating run by run, and prints one table of medians and
# ratios. merlox draws into a detached 80 x 25 tmux session, so the cost of drawing counts
# as a user sees it; its time is taken inside the session, around the program alone. Every
# run copies into a fresh destination and begins after a `sync`; destinations are made and
# removed outside the timed part. Sources are in the page cache.
#
# merlox ends every run with its copies on the device (a flush of the destination), so
# every peer command ends with `sync -f` on the destination, which gives the same promise;
# the peer's time without it, from the same run, is shown beside.
#
#   5,000 x 4 KiB; 50,000 empty files; 8 x 64 MiB; 1 x 1 GiB      against cp -p, rsync -a
#   /V of the 5,000 and of the 8 files     against cp -p, sync -f, the copies' cached pages
#                                          dropped, cmp of every pair
#   /M of the 5,000                        against cp -p, sync -f, rm -r of the sources
#   5,000 x 4 KiB into a directory of 100,000 files   against the same into an empty one
#   100,000 empty files in 10,000 directories (/R), and the same files in one directory
#                                          (only when the program takes /R)
#
# A benchmark, not a test: nothing fails on a duration. On a shared machine timings are
# noisy; alternation and medians keep the ratios fair, more runs make them steadier.
#
# Usage: bench/compare.sh [--runs N] [--only SET[,SET...]] [--quick] [--syscalls]
#                         [--profile] [--merlox PATH] [--tree | --no-tree] [--jobs N]
#   --runs N      runs of every tool on every set (default 5; 3 with --quick)
#   --only SETS   small, empty, large, huge, verify-small, verify-large (or verify),
#                 move, crowded, tree (comma-separated)
#   --quick       sets a tenth of the size or less, for a check of the script itself
#   --syscalls    also counts the system calls per copied file (strace -c -f) on the
#                 small set for merlox, cp -p and rsync -a
#   --profile     after the table, one more merlox run of every row under strace -c -f -w
#                 (wall time in system calls) and one under perf record (CPU samples)
#   --merlox PATH times this program instead of building one
#   --tree        runs the tree sets even when a trial run of /R on a small tree fails;
#   --no-tree     never runs them
#   --jobs N      runs merlox with MERLOX_JOBS=N (files in flight); its own default else
set -euo pipefail
export LC_ALL=C

usage() { sed -n '/^# Usage:/,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }
die() { echo "compare.sh: $*" >&2; exit 1; }

runs="" only="" quick=0 syscalls=0 profile=0 merlox="" tree=auto jobs=""
while (($#)); do
  case $1 in
    --runs) [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || die "--runs takes a number"; runs=$2; shift ;;
    --only) [[ -n ${2:-} ]] || die "--only takes set names"; only=$2; shift ;;
    --quick) quick=1 ;;
    --syscalls) syscalls=1 ;;
    --profile) profile=1 ;;
    --merlox) [[ -n ${2:-} ]] || die "--merlox takes a path"; merlox=$2; shift ;;
    --tree) tree=yes ;;
    --no-tree) tree=no ;;
    --jobs) [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || die "--jobs takes a number"; jobs=$2; shift ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
  shift
done

# A set is wanted when --only is not given, or names it or its family ("verify").
wanted() {
  [[ -z $only ]] && return 0
  local name
  for name in ${only//,/ }; do
    [[ $1 == "$name" || $1 == "$name"-* ]] && return 0
  done
  return 1
}
for name in ${only//,/ }; do
  case $name in
    small | empty | large | huge | verify | verify-small | verify-large | move | crowded | tree) ;;
    *) die "no set '$name' (small, empty, large, huge, verify-small, verify-large, move, crowded, tree)" ;;
  esac
done

# The environment of the runs is the script's own: no drive maps, printers or default
# command reach merlox, so drive C is the host root.
unset MX NO_COLOR
for variable in $(compgen -e); do
  [[ $variable == MERLOX_* ]] && unset "$variable"
done

# Tools: the peers are installed when missing.
need() {
  local command=$1 package=${2:-$1}
  command -v "$command" >/dev/null && return 0
  echo "installing $package" >&2
  { apt-get install -y "$package" >/dev/null 2>&1 ||
    { apt-get update >/dev/null 2>&1 && apt-get install -y "$package" >/dev/null 2>&1; }; } ||
    die "$command is needed (apt-get install $package)"
}
need tmux
need rsync
need cc gcc
need cmp diffutils
((syscalls || profile)) && need strace
((profile)) && need perf linux-perf

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
if [[ -z $merlox ]]; then
  echo "building the Release programs in $repo/build-release" >&2
  cmake -S "$repo" -B "$repo/build-release" -DCMAKE_BUILD_TYPE=Release -DMERLOX_TESTS=OFF \
    >/dev/null || die "cmake could not configure $repo"
  cmake --build "$repo/build-release" -j8 >/dev/null || die "the build failed"
  merlox=$repo/build-release/bin/merlox
fi
[[ -x $merlox ]] || die "no program at $merlox"
merlox=$(cd "$(dirname "$merlox")" && pwd)/$(basename "$merlox")

# Sizes of the sets: the full ones, or about a tenth for --quick.
if ((quick)); then
  : "${runs:=3}"
  n_small=1000 n_empty=5000 n_large=8 large_mib=8 huge_mib=128 n_crowd=10000
  tree_tops=5
else
  : "${runs:=5}"
  n_small=5000 n_empty=50000 n_large=8 large_mib=64 huge_mib=1024 n_crowd=100000
  tree_tops=100
fi
tree_dirs=$((1 + 101 * (tree_tops - 1))) tree_files=$((10 * tree_dirs))

work=$(mktemp -d "${TMPDIR:-/tmp}/merlox-bench.XXXXXX")
socket=merlox-bench-$$
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

cc -O2 -o "$work/drop_pages" "$here/drop_pages.c" || die "cannot compile drop_pages.c"

# The number of regular files under a directory and their bytes ("files bytes"); with a
# second argument, only the names that match it.
tally() {
  find "$1" -type f -name "${2:-*}" -printf '%s\n' | awk '{ n++; s += $1 } END { print n + 0, s + 0 }'
}
number() { sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/' -e 'ta' <<<"$1"; }

# --- The file sets ---------------------------------------------------------------------
sets=$work/sets
mkdir "$sets"
make_set() {
  local set=$1 dir=$sets/$1
  [[ -d $dir ]] && return 0
  mkdir "$dir"
  case $set in
    small)
      head -c $((n_small * 4096)) /dev/urandom | (cd "$dir" && split -a 5 -d -b 4096 - f) ;;
    empty | flat)
      local count=$n_empty
      [[ $set == flat ]] && count=$tree_files
      (cd "$dir" && seq -f 'e%06g' 1 "$count" | xargs touch) ;;
    large)
      local i
      for ((i = 1; i <= n_large; i++)); do
        head -c $((large_mib << 20)) /dev/urandom >"$dir/big$i.bin"
      done ;;
    huge) head -c $((huge_mib << 20)) /dev/urandom >"$dir/huge.bin" ;;
    tree)
      # Ten empty files in the top directory and in each of its tree_tops - 1 directories
      # and of their 100 subdirectories: 10,000 directories and 100,000 files in all.
      (cd "$dir" &&
        for ((t = 1; t < tree_tops; t++)); do
          printf 'd%03d\n' "$t"
          seq -f "d$(printf %03d "$t")/s%03g" 0 99
        done | xargs mkdir &&
        find . -type d | awk '{ for (i = 0; i < 10; i++) printf "%s/e%d\n", $0, i }' |
        xargs touch) ;;
  esac
  find "$dir" -type f -size +0 -exec cat {} + >/dev/null  # every tool reads from the cache
  read -r files bytes < <(tally "$dir")
  echo "set $set: $(number "$files") files, $(number "$bytes") bytes" >&2
}
# The crowded destination: n_crowd empty files that stay; each run's copies are removed.
make_crowd() {
  [[ -d $work/crowd ]] && return 0
  mkdir "$work/crowd"
  (cd "$work/crowd" && seq -f 'c%06g' 1 "$n_crowd" | xargs touch)
}

# --- One run of one tool ---------------------------------------------------------------
# A host path in DOS form on drive C (the host root): /tmp/x -> C:\tmp\x.
dos() { printf 'C:%s' "${1//\//\\}"; }

# Runs merlox in a fresh detached 80 x 25 tmux session. A wrapper in the session takes the
# time around the program alone and signals the end; the script waits for that signal.
# Sets `took`. Prefix words (strace) come from the array `prefix`. With `quiet` set, a run
# that does not end by itself returns 1 instead of ending the script.
prefix=() quiet=""
run_merlox() {
  local src=$1 dest=$2
  shift 2
  local script=$work/pane.sh
  {
    echo 'export LC_ALL=C.UTF-8'
    [[ -n $jobs ]] && printf 'export MERLOX_JOBS=%q\n' "$jobs"
    echo 'start=$EPOCHREALTIME'
    printf '%q ' "${prefix[@]}" "$merlox" "$(dos "$src")\\*.*" "$(dos "$dest")" "$@"
    echo
    echo 'status=$? end=$EPOCHREALTIME'
    printf 'echo "$start $end $status" >%q\n' "$work/took"
    printf 'tmux -L %q wait-for -S ended\n' "$socket"
  } >"$script"
  rm -f "$work/took" "$work/stuck"
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 "bash $(printf %q "$script")"
  # A run that stops at a message box waits for a key that never comes: a watchdog that
  # looks at the screen every 2 s ends the wait then. The waits run in the background so
  # that a signal to the script ends them at once.
  (
    while sleep 2; do
      if tmux -L "$socket" capture-pane -p 2>/dev/null | grep -q 'Press a key'; then
        touch "$work/stuck"
        tmux -L "$socket" wait-for -S ended
        exit 0
      fi
    done
  ) &
  local watchdog=$!
  tmux -L "$socket" wait-for ended &
  wait $! || true
  kill "$watchdog" 2>/dev/null || true
  wait "$watchdog" 2>/dev/null || true
  if [[ -e $work/stuck || ! -s $work/took ]]; then
    [[ $quiet ]] || tmux -L "$socket" capture-pane -p >&2 2>/dev/null || true
    tmux -L "$socket" kill-server 2>/dev/null || true
    [[ $quiet ]] && return 1
    die "merlox did not end by itself ($(dos "$src")\\*.* $*)"
  fi
  tmux -L "$socket" kill-server 2>/dev/null || true
  local start end status
  read -r start end status <"$work/took"
  if [[ $status != 0 ]]; then
    [[ $quiet ]] && return 1
    die "merlox ended with status $status ($(dos "$src")\\*.* $*)"
  fi
  took=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
}

# Times a command of the script itself. Sets `took`.
timed() {
  local start=$EPOCHREALTIME
  "$@"
  local end=$EPOCHREALTIME
  took=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
}

# Times a peer's copy into the destination (the last argument) followed by `sync -f` on
# it. Sets `took` (both) and `took_bare` (the copy alone).
timed_peer() {
  local dest=${*: -1}
  local start=$EPOCHREALTIME
  "$@"
  local mid=$EPOCHREALTIME
  sync -f "$dest"
  local end=$EPOCHREALTIME
  took=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
  took_bare=$(awk -v a="$start" -v b="$mid" 'BEGIN { printf "%.4f", b - a }')
}

copy_cp() { "${prefix[@]}" cp -pR -- "$1/." "$2/"; }
copy_rsync() { "${prefix[@]}" rsync -a -- "$1/" "$2/"; }
# The verification yardstick: copy, write out, drop the copies' pages, compare every pair.
copy_verified() {
  cp -pR -- "$1/." "$2/"
  sync -f "$2"
  "$work/drop_pages" "$2"
  local file
  for file in "$1"/*; do
    cmp -s -- "$file" "$2/${file##*/}" || die "cmp: $file and its copy differ"
  done
}

# The move yardstick: copy, write out, remove the sources.
copy_moved() {
  cp -pR -- "$1/." "$2/"
  sync -f "$2"
  rm -r -- "$1"
}

# One run: TOOL SET DESTINATION (fresh or crowd). Makes the destination, syncs, times the
# tool, checks that every file arrived whole. Sets `took`.
one_run() {
  local tool=$1 set=$2 where=$3 src=$sets/$2 dest=$work/out filter='*'
  if [[ $where == crowd ]]; then
    dest=$work/crowd filter='[!c]*'
    find "$dest" -maxdepth 1 -type f -name "$filter" -delete
  else
    rm -rf "$dest" && mkdir "$dest"
  fi
  # A move takes a copy of the set, made outside the timed part.
  if [[ $tool == merlox-m || $tool == mover ]]; then
    rm -rf "$work/moving" && cp -pR "$src" "$work/moving"
    src=$work/moving
  fi
  sync
  took_bare=""
  case $tool in
    merlox) run_merlox "$src" "$dest" ;;
    merlox-v) run_merlox "$src" "$dest" /V ;;
    merlox-r) run_merlox "$src" "$dest" /R ;;
    merlox-m) run_merlox "$src" "$dest" /M ;;
    mover) timed copy_moved "$src" "$dest" ;;
    cp) timed_peer copy_cp "$src" "$dest" ;;
    rsync) timed_peer copy_rsync "$src" "$dest" ;;
    yardstick) timed copy_verified "$src" "$dest" ;;
  esac
  local want got
  want=$(tally "$sets/$set") got=$(tally "$dest" "$filter")
  [[ $got == "$want" ]] || die "$tool on $set copied $got (files bytes) of $want"
  # A move leaves no file behind (rm -r takes the directory too).
  if [[ $src == "$work/moving" && -e $src ]]; then
    [[ $(tally "$src") == "0 0" ]] || die "$tool on $set left $(tally "$src") (files bytes) unmoved"
  fi
}

median() { sort -g | awk '{ t[NR] = $1 } END { print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'; }

# --- Rows of the table -----------------------------------------------------------------
# row LABEL GOAL_REF GOAL_RSYNC RUNNER... ; a runner is NAME=TOOL:SET:DESTINATION. The first
# runner is merlox, the second the reference, a third (if any) rsync -a. Round r starts with
# runner r (mod the count), so no tool always runs first or last.
table=() profiled=()
declare -A medians
row() {
  local label=$1 goal_ref=$2 goal_rsync=$3
  shift 3
  local runners=("$@") count=$#
  local -A times=() bare=()
  profiled+=("$label=${1#*=}")
  local r i
  for ((r = 0; r < runs; r++)); do
    local line="  $label, run $((r + 1))/$runs:"
    for ((i = 0; i < count; i++)); do
      local runner=${runners[(r + i) % count]}
      local name=${runner%%=*} spec=${runner#*=}
      IFS=: read -r tool set where <<<"$spec"
      one_run "$tool" "$set" "$where"
      times[$name]+="$took "
      [[ -n $took_bare ]] && bare[$name]+="$took_bare "
      line+=" $name $took s;"
    done
    echo "$line" >&2
  done
  local names=() values=() bares=()
  for runner in "${runners[@]}"; do
    local name=${runner%%=*}
    names+=("$name")
    values+=("$(tr ' ' '\n' <<<"${times[$name]}" | grep . | median)")
    medians[$label/$name]=${values[-1]}
    if [[ -n ${bare[$name]:-} ]]; then
      bares+=("$(tr ' ' '\n' <<<"${bare[$name]}" | grep . | median)")
    else
      bares+=("")
    fi
  done
  # "0.512 s (0.301 s without sync -f)" for a peer, the time alone for the others.
  cell() {
    if [[ -n ${bares[$1]} ]]; then
      printf '%.3f s (%.3f s without sync -f)' "${values[$1]}" "${bares[$1]}"
    else
      printf '%.3f s' "${values[$1]}"
    fi
  }
  local m=${values[0]} cells
  cells=$(awk -v m="$m" -v r="${values[1]}" -v g="$goal_ref" \
    'BEGIN { q = m / r; printf "%.2f | %s %s", q, g, (q <= g + 1e-9) ? "met" : "NOT met" }')
  local line
  line=$(printf '| %s | %.3f s | %s %s | %s |' "$label" "$m" "${names[1]}" "$(cell 1)" "$cells")
  if ((count > 2)); then
    line+=" $(cell 2)"
    line+=$(awk -v m="$m" -v s="${values[2]}" -v g="$goal_rsync" \
      'BEGIN { q = m / s; printf " | %.2f | < %s %s |", q, g, (q < g) ? "met" : "NOT met" }')
  else
    line+=" | | |"
  fi
  table+=("$line")
}

# Does the program take /R? A tree of two files, one in a subdirectory, tells.
takes_r() {
  mkdir -p "$work/probe/tree/sub" "$work/probe/out"
  echo top >"$work/probe/tree/top" && echo sub >"$work/probe/tree/sub/sub"
  quiet=1
  run_merlox "$work/probe/tree" "$work/probe/out" /R || true
  quiet=""
  [[ -f $work/probe/out/sub/sub ]]
}
if [[ $tree == auto ]] && wanted tree; then
  if takes_r; then tree=yes; else tree=no; fi
fi

small=$(number "$n_small") crowd=$(number "$n_crowd")
echo "median of $runs runs of every tool; program $merlox" >&2
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

if wanted small; then
  make_set small
  row "$small x 4 KiB" 0.5 1 merlox=merlox:small:fresh cp=cp:small:fresh rsync=rsync:small:fresh
fi
if wanted empty; then
  make_set empty
  row "$(number "$n_empty") empty files" 0.7 1 \
    merlox=merlox:empty:fresh cp=cp:empty:fresh rsync=rsync:empty:fresh
fi
if wanted large; then
  make_set large
  row "$n_large x $large_mib MiB" 1.0 1 merlox=merlox:large:fresh cp=cp:large:fresh rsync=rsync:large:fresh
fi
if wanted huge; then
  make_set huge
  if ((huge_mib >= 1024)); then size="$((huge_mib >> 10)) GiB"; else size="$huge_mib MiB"; fi
  row "1 x $size" 1.0 1 merlox=merlox:huge:fresh cp=cp:huge:fresh rsync=rsync:huge:fresh
fi
if wanted verify-small || wanted verify-large; then
  # The yardstick's drop must leave none of the copies' pages in the cache.
  make_set small
  rm -rf "$work/out" && mkdir "$work/out" && cp -pR "$sets/small/." "$work/out/" && sync
  "$work/drop_pages" "$work/out"
  resident=$("$work/drop_pages" --resident "$work/out")
  [[ $resident == 0 ]] || die "$resident pages of the copies stayed in the cache after the drop"
  echo "the yardstick's drop leaves 0 pages of the copies in the cache" >&2
fi
if wanted verify-small; then
  row "/V $small x 4 KiB" 0.8 "" merlox=merlox-v:small:fresh yardstick=yardstick:small:fresh
fi
if wanted verify-large; then
  make_set large
  row "/V $n_large x $large_mib MiB" 1.2 "" merlox=merlox-v:large:fresh yardstick=yardstick:large:fresh
fi
if wanted move; then
  make_set small
  row "/M $small x 4 KiB" 1.2 "" merlox=merlox-m:small:fresh mover=mover:small:fresh
fi
if wanted crowded; then
  make_set small
  make_crowd
  row "$small x 4 KiB into $crowd files" 1.1 "" merlox=merlox:small:crowd empty=merlox:small:fresh
fi
tree_note=""
if wanted tree; then
  if [[ $tree == yes ]]; then
    make_set tree
    make_set flat
    flat_label="$(number "$tree_files") empty files, one directory"
    tree_label="$(number "$tree_files") empty files in $(number "$tree_dirs") directories (/R)"
    row "$flat_label" 1.2 1 merlox=merlox:flat:fresh cp=cp:flat:fresh rsync=rsync:flat:fresh
    row "$tree_label" 1.2 1 merlox=merlox-r:tree:fresh cp=cp:tree:fresh rsync=rsync:tree:fresh
    tree_note=$(awk -v mt="${medians[$tree_label/merlox]}" -v mf="${medians[$flat_label/merlox]}" \
      -v ct="${medians[$tree_label/cp]}" -v cf="${medians[$flat_label/cp]}" \
      'BEGIN { printf "tree / one directory: merlox %.2f, cp -p %.2f", mt / mf, ct / cf }')
  else
    tree_note="tree sets skipped: merlox /R did not copy the file of a subdirectory"
  fi
fi

# --- System calls per copied file ------------------------------------------------------
syscall_lines=()
if ((syscalls)); then
  make_set small
  for tool in merlox cp rsync; do
    prefix=(strace -f -c -o "$work/strace.$tool")
    one_run "$tool" small fresh
    prefix=()
    # strace -c: "% time seconds usecs/call calls [errors] syscall"; calls is the 4th field.
    syscall_lines+=("$(awk '$1 ~ /^[0-9.]+$/ && NF >= 5 { print $4, $NF }' "$work/strace.$tool" |
      sort -k1,1nr | awk -v n="$n_small" -v tool="$tool" '
        $2 == "total" { total = $1; next }
        $1 / n >= 0.05 && shown++ < 10 { list = list sprintf(" %s %.1f", $2, $1 / n) }
        END { printf "%-7s %6.1f per file:%s", tool, total / n, list }')")
  done
fi

# --- Where merlox's time goes ------------------------------------------------------------
# One run of merlox per row under strace (the wall time spent in each system call; strace
# slows every call, so the figures are an upper bound) and one under perf (CPU samples of
# the program and of the kernel on its behalf).
profile_lines=()
if ((profile)); then
  perf_works=1
  perf record -q -e cpu-clock -o "$work/perf.check" -- true >/dev/null 2>&1 || perf_works=0
  for entry in "${profiled[@]}"; do
    label=${entry%%=*}
    IFS=: read -r tool set where <<<"${entry#*=}"
    prefix=(strace -f -c -w -o "$work/strace.profile")
    one_run "$tool" "$set" "$where"
    prefix=()
    profile_lines+=("$label: $took s under strace; wall time in system calls:$(
      awk '$1 ~ /^[0-9.]+$/ && NF >= 5 { print $2, $4, $NF }' "$work/strace.profile" |
        sort -k1,1gr | awk '
          $3 == "total" { total = $1; next }
          shown++ < 6 { list = list sprintf(" %s %.3f s (%d),", $3, $1, $2) }
          END { printf " %.3f s:%s", total, list }' | sed 's/,$//')")
    if ((perf_works)); then
      prefix=(perf record -q -e cpu-clock -F 2000 -o "$work/perf.data" --)
      one_run "$tool" "$set" "$where"
      prefix=()
      profile_lines+=("  CPU samples (perf):$(
        perf report -i "$work/perf.data" --stdio --sort dso,sym 2>/dev/null |
          awk '$1 ~ /%$/ && shown++ < 8 {
            symbol = $4; for (i = 5; i <= NF; i++) symbol = symbol " " $i
            if (length(symbol) > 48) symbol = substr(symbol, 1, 45) "..."
            printf " %s %s %s,", $1, $3, symbol }' |
          sed 's/  */ /g; s/,$//')")
    fi
  done
fi

# --- The table -------------------------------------------------------------------------
echo
echo "merlox against cp -p and rsync -a, each followed by sync -f: medians of $runs runs" \
  "each, tools alternating"
echo "($(nproc) CPUs, load $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after;" \
  "merlox drawing into an 80 x 25 tmux session)"
echo
echo "| case | merlox | against | merlox/against | goal | rsync -a | merlox/rsync | goal |"
echo "| --- | --- | --- | --- | --- | --- | --- | --- |"
((${#table[@]})) && printf '%s\n' "${table[@]}"
echo
echo "against: cp = cp -p -R, then sync -f; rsync -a, then sync -f; yardstick = cp -p -R," \
  "sync -f, the copies' cached pages dropped" \
  "(posix_fadvise DONTNEED), cmp of every pair; empty = merlox into an empty directory."
[[ -n $tree_note ]] && echo "$tree_note"
if ((${#profile_lines[@]})); then
  echo
  echo "Where merlox's time goes (one run of each row under strace -c -f -w, one under perf):"
  printf '  %s\n' "${profile_lines[@]}"
fi
if ((${#syscall_lines[@]})); then
  echo
  echo "System calls per copied file (strace -c -f, $small x 4 KiB, start-up included):"
  printf '  %s\n' "${syscall_lines[@]}"
fi
