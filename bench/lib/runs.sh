# One run of one tool for compare.sh: merlox in tmux or headless, the peers, the
# yardsticks. Sourced by compare.sh, which sets `work`, `socket`, `merlox`, `baseline`,
# `jobs` and `tools_dir`.

# A tool is BASE[+OPTION...][@JOBS]:
#   mx merlox in an 80 x 25 tmux session; mxh merlox headless; bx, bxh the same for the
#   --baseline program. Options are merlox's (V, M, C) or `check` (merlox --check); @N
#   runs it with MERLOX_JOBS=N.
#   cp, rsync, rclone, xcp (8 cp processes), mv, rclonemv (rclone move): peers, each
#   followed by `sync -f` on the destination.
#   vyard (cp; sync -f; drop; diff -r -q), myard (cp; sync -f; rm -r): yardsticks.
#   shac (sha256sum -c), shax (xargs -P8 sha256sum): checks of a copied set.
# A tool that ends in ~fresh copies into an empty directory whatever its row's destination.
parse_tool() {
  local tool=$1
  t_jobs="" t_where=""
  if [[ $tool == *~* ]]; then t_where=${tool#*~} tool=${tool%~*}; fi
  if [[ $tool == *@* ]]; then t_jobs=${tool#*@} tool=${tool%@*}; fi
  IFS=+ read -r -a t_opts <<<"$tool"
  t_base=${t_opts[0]}
  t_opts=("${t_opts[@]:1}")
}

is_merlox() { [[ $1 == mx* || $1 == bx* ]]; }

# The tools' headings in the table.
declare -A tool_labels=(
  [mx]=merlox [mxh]="merlox headless" [bx]=baseline [bxh]="baseline headless"
  [cp]="cp -p -R" [rsync]="rsync -a" [rclone]="rclone copy --transfers 8"
  [xcp]="8 cp in parallel" [mv]=mv [rclonemv]="rclone move --transfers 8"
  [vyard]="cp; sync -f; drop; diff -r -q" [myard]="cp; sync -f; rm -r"
  [shac]="sha256sum -c" [shax]="xargs -P8 sha256sum"
)
tool_label() {
  parse_tool "$1"
  [[ -n ${tool_labels[$t_base]:-} ]] || die "no tool '$1'"
  local label=${tool_labels[$t_base]}
  local option
  for option in "${t_opts[@]}"; do
    if [[ $option == check ]]; then label+=" --check"; else label+=" /$option"; fi
  done
  [[ -n $t_jobs ]] && label+=", MERLOX_JOBS=$t_jobs"
  [[ $t_where == fresh ]] && label+=" into an empty directory"
  echo "$label"
}

# Runs PROGRAM with ARGS in a fresh detached 80 x 25 tmux session (MODE tmux) or with no
# terminal (MODE headless), MERLOX_JOBS=JOBS when JOBS is not empty. The time is taken
# around the program alone. Sets `took`. Words in the array `prefix` go before the
# program. With `quiet` set, a run that fails returns 1 instead of ending the script.
prefix=() quiet=""
run_merlox() {
  local program=$1 mode=$2 run_jobs=$3
  shift 3
  local script=$work/pane.sh
  # The program starts in an empty directory of its own: a path it does not take as one
  # can only lead it there.
  mkdir -p "$work/cwd"
  {
    printf 'cd %q || exit 1\n' "$work/cwd"
    echo 'export LC_ALL=C.UTF-8'
    [[ -n $run_jobs ]] && printf 'export MERLOX_JOBS=%q\n' "$run_jobs"
    echo 'start=$EPOCHREALTIME'
    printf '%q ' "${prefix[@]}" "$program" "$@"
    if [[ $mode == headless ]]; then
      printf '</dev/null >%q 2>%q' "$work/stdout" "$work/stderr"
    fi
    echo
    echo 'status=$? end=$EPOCHREALTIME'
    printf 'echo "$start $end $status" >%q\n' "$work/took"
    [[ $mode == tmux ]] && printf 'tmux -L %q wait-for -S ended\n' "$socket"
  } >"$script"
  rm -f "$work/took" "$work/stuck"
  if [[ $mode == headless ]]; then
    bash "$script" || true
  else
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
  fi
  local start end status=""
  [[ -s $work/took ]] && read -r start end status <"$work/took"
  if [[ -e $work/stuck || $status != 0 ]]; then
    if [[ -z $quiet ]]; then
      if [[ $mode == tmux ]]; then
        tmux -L "$socket" capture-pane -p >&2 2>/dev/null || true
      else
        cat "$work/stderr" >&2
      fi
    fi
    [[ $mode == tmux ]] && { tmux -L "$socket" kill-server 2>/dev/null || true; }
    [[ $quiet ]] && return 1
    die "merlox ($mode) ${*} ended with status ${status:-none}"
  fi
  [[ $mode == tmux ]] && { tmux -L "$socket" kill-server 2>/dev/null || true; }
  took=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
}

# Times a command of the script itself. Sets `took`.
timed() {
  local start=$EPOCHREALTIME
  "$@"
  local end=$EPOCHREALTIME
  took=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
}

# Times a peer's command into the destination (the last argument) followed by `sync -f`
# on it. Sets `took` (both) and `took_bare` (the command alone).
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

# How many names each of the 8 parallel cp processes takes: a 32nd of the files, 1 to
# 1,000, so that all 8 stay busy to the end.
per_process() { awk -v n="$1" 'BEGIN { k = int((n + 31) / 32); print (k < 1) ? 1 : (k > 1000) ? 1000 : k }'; }

copy_cp() { "${prefix[@]}" cp -p -R -- "$1/." "$2/"; }
copy_rsync() { "${prefix[@]}" rsync -a -- "$1/" "$2/"; }
copy_rclone() { "${prefix[@]}" rclone copy --transfers 8 "$1" "$2" 2>>"$work/rclone.log"; }
copy_xcp() {
  (cd "$1" && find . -mindepth 1 -type d -print0) | (cd "$2" && xargs -0 -r mkdir -p --)
  (cd "$1" && find . -type f -print0 | xargs -0 -r -P8 -n "$per_cp" cp -p --parents -t "$2" --)
}
move_mv() { mv -- "$1"/* "$2/"; }
move_rclone() { rclone move --transfers 8 "$1" "$2" 2>>"$work/rclone.log"; }
# The verification yardstick: copy, write out, drop the copies' pages, compare the trees.
yard_verify() {
  cp -p -R -- "$1/." "$2/"
  sync -f "$2"
  "$tools_dir/drop_pages" "$2"
  diff -r -q -- "$1" "$2" >/dev/null || die "diff -r -q: $1 and its copy differ"
}
# The move yardstick: copy, write out, remove the sources.
yard_move() {
  cp -p -R -- "$1/." "$2/"
  sync -f "$2"
  rm -r -- "$1"
}
check_sha() { (cd "$1" && sha256sum -c MX.SHA256 >/dev/null) || die "sha256sum -c failed in $1"; }
check_xargs() {
  (cd "$1" && find . -type f ! -name MX.SHA256 -print0 |
    xargs -0 -r -P8 -n "$per_cp" sha256sum >/dev/null) || die "sha256sum failed in $1"
}

# The directory a check row reads: a copy of the set with a checksum list that
# sha256sum made. Made once.
checked_dir() {
  local dir=$work/checked/$1
  if [[ ! -d $dir ]]; then
    mkdir -p "$dir"
    cp -p -R -- "$work/sets/$1/." "$dir/"
    (cd "$dir" && find . -type f -printf '%P\0' | sort -z | xargs -0 sha256sum >"$work/list")
    mv "$work/list" "$dir/MX.SHA256"
  fi
  echo "$dir"
}

# The crowded destination: 100,000 empty files (a tenth with --quick) that stay, named
# unlike any file of a set; each run's copies are removed before the next. Made once.
crowd_dir() {
  local dir=$work/crowd
  if [[ ! -d $dir ]]; then
    mkdir "$dir"
    (cd "$dir" && seq -f 'c%06g' 1 $((quick ? 10000 : 100000)) | xargs touch)
  fi
  find "$dir" -maxdepth 1 -type f ! -name 'c[0-9]*' -delete
  echo "$dir"
}

# One run: TOOL SET WHERE. WHERE is `fresh` (an empty directory beside the sets), `disk2`
# (an empty directory on the other disk), `crowd` (the crowded directory) or `check` (no
# destination: the set's checked
# directory, its pages dropped first). A move's sources are a copy of the set, made before
# the timed part. Syncs, times the tool, checks that every file arrived whole. Sets `took`,
# and `took_bare` for a peer with `sync -f`.
one_run() {
  local tool=$1 set=$2 where=$3 src=$work/sets/$2 dest=$work/out
  parse_tool "$tool"
  [[ -n $t_where ]] && where=$t_where
  [[ $where == disk2 ]] && dest=$disk2/out
  [[ $where == crowd ]] && dest=$(crowd_dir)
  local moving=0 option
  for option in "${t_opts[@]}"; do [[ $option == M ]] && moving=1; done
  [[ $t_base == mv || $t_base == rclonemv || $t_base == myard ]] && moving=1
  rm -rf "$work/out" && mkdir "$work/out"
  [[ -n $disk2 ]] && { rm -rf "$disk2/out" && mkdir "$disk2/out"; }
  if ((moving)); then
    rm -rf "$work/moving" && cp -p -R "$src" "$work/moving"
    src=$work/moving
  fi
  if [[ $where == check ]]; then
    src=$(checked_dir "$set") dest=""
  fi
  local want files
  want=$(set_tally "$set")
  files=${want% *}
  per_cp=$(per_process "$files")
  sync
  [[ $where == check ]] && "$tools_dir/drop_pages" "$src"
  took_bare=""
  case $t_base in
    mx | mxh | bx | bxh)
      local program=$merlox mode=tmux args=()
      [[ $t_base == bx* ]] && program=$baseline
      [[ $t_base == *h ]] && mode=headless
      if [[ $where == check ]]; then
        args=(--check "$src")
      else
        args=("$src" "$dest/")
        set_is_tree "$set" && args+=(/R)
        for option in "${t_opts[@]}"; do args+=("/$option"); done
      fi
      run_merlox "$program" "$mode" "${t_jobs:-$jobs}" "${args[@]}" ;;
    cp) timed_peer copy_cp "$src" "$dest" ;;
    rsync) timed_peer copy_rsync "$src" "$dest" ;;
    rclone) timed_peer copy_rclone "$src" "$dest" ;;
    xcp) timed_peer copy_xcp "$src" "$dest" ;;
    mv) timed_peer move_mv "$src" "$dest" ;;
    rclonemv) timed_peer move_rclone "$src" "$dest" ;;
    vyard) timed yard_verify "$src" "$dest" ;;
    myard) timed yard_move "$src" "$dest" ;;
    shac) timed check_sha "$src" ;;
    shax) timed check_xargs "$src" ;;
  esac
  [[ $where == check ]] && return 0
  local got
  got=$(tally "$dest" 'c[0-9]*')
  [[ $got == "$want" ]] || die "$tool on $set copied $got (files bytes) of $want"
  if ((moving)) && [[ -e $src ]]; then
    [[ $(tally "$src") == "0 0" ]] || die "$tool on $set left $(tally "$src") (files bytes) unmoved"
  fi
}
