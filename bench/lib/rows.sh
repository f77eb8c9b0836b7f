# The rows of compare.sh, as data: which tools each section compares, which set each row
# copies and its goals. Sourced by compare.sh.

# SECTION|KIND|REFERENCE|NEEDS|TOOLS|TITLE. NEEDS is a feature the program must have for
# the section to run (see supports), `disk2` for a second file system, or -.
sections=(
  "copy|time|cp|-|mx mxh cp rsync rclone xcp|Copies: merlox against the peers, each peer then sync -f"
  "move|time|myard|disk2|mx+M mxh+M myard mv rclonemv|/M onto another disk (an ext4 image on a loop device), each peer then sync -f"
  "crowded|time|cp|-|mx mx~fresh mxh cp|Into a crowded directory (100,000 other files; 10,000 with --quick), each peer then sync -f"
  "verify|time|vyard|-|mx+V mxh+V vyard|/V against one process each: cp, sync -f, the copies' pages dropped, diff -r -q"
  "scale|time|cp|-|mx mxh cp|Scaling: the same files flat and in a tree, 20 a directory"
  "jobs|time|mx@1|-|mx@1 mx@8|MERLOX_JOBS: one job against eight"
  "rss|rss|cp|-|mx cp rsync rclone|Peak resident memory (GNU time's maximum RSS)"
  "checksum|time|mx+V|C|mx+C mx+V mxh+C mxh+V|/C (copies with a checksum list) against /V"
  "check|time|shac|check|mx+check mxh+check shac shax|merlox --check against sha256sum, the checked files' pages dropped before each run"
  "rename|time|mv|rename|mx+M mxh+M mv|/M within one file system against mv, then sync -f"
)

# NAME|SECTION|SET|WHERE|GOALS (see goal_text; - for none).
rows=(
  "small|copy|small|fresh|mx/cp<=0.6,mx<peers"
  "empty|copy|empty|fresh|mx/cp<=0.65,mx<peers"
  "tree|copy|tree100k|fresh|mx/cp<=0.4,mx<peers"
  "tree-10k|copy|tree10k|fresh|-"
  "usr|copy|usr|fresh|mx/cp<=0.75,mx<peers"
  "large|copy|large|fresh|mx/cp<=0.8"
  "huge|copy|huge|fresh|mx/cp<=0.9"
  "move|move|small|disk2|mx+M/myard<=1.0"
  "crowded|crowded|small|crowd|mx/mx~fresh<=1.1"
  "verify-small|verify|small|fresh|mx+V/vyard<=0.8"
  "verify-large|verify|large|fresh|-"
  "scale-flat1k|scale|flat1k|fresh|-"
  "scale-flat10k|scale|flat10k|fresh|-"
  "scale-flat100k|scale|flat100k|fresh|-"
  "scale-tree1k|scale|tree1k|fresh|-"
  "scale-tree10k|scale|tree10k|fresh|-"
  "scale-tree100k|scale|tree100k|fresh|-"
  "jobs|jobs|small|fresh|mx@1/mx@8>=1.8,mx@1/bx@1<=1.0"
  "rss|rss|tree100k|fresh|mx<=25"
  "million|rss|million|fresh|mx<=37.5"
  "checksum-large|checksum|large|fresh|mx+C/mx+V<=1.1"
  "checksum-small|checksum|small|fresh|mx+C/mx+V<=1.1"
  "check-large|check|large|check|mx+check/shac<=0.3,mx+check/shax<=1.0"
  "check-small|check|small|check|mx+check/shac<=0.5,mx+check/shax<=1.0"
  "rename-huge|rename|huge|fresh|mx+M/mv<=2"
  "rename-small|rename|small|fresh|mx+M/mv<=1.5"
)

# A row runs when --only is not given (the million row only with --million), or when
# --only names it or its family (`verify` for verify-small).
wanted() {
  local name=$1 item
  if [[ -z $only ]]; then
    [[ $name != million ]] || ((million))
    return
  fi
  for item in ${only//,/ }; do
    [[ $name == "$item" || $name == "$item"-* ]] && return 0
  done
  [[ $name == million ]] && ((million))
}

check_only() {
  local item entry found
  for item in ${only//,/ }; do
    found=0
    for entry in "${rows[@]}"; do
      local name=${entry%%|*}
      [[ $name == "$item" || $name == "$item"-* ]] && found=1
    done
    ((found)) || die "no row '$item' (compare.sh --list shows them)"
  done
}

list_rows() {
  local entry name section set where goals
  for entry in "${rows[@]}"; do
    IFS='|' read -r name section set where goals <<<"$entry"
    printf '%-15s %-9s %-40s %s\n' "$name" "$section" "$(set_label "$set")" "${goals//,/, }"
  done
}

# Sets `blocker` to why a section cannot run, or to nothing. Not run in a subshell: the
# second file system it mounts is the script's.
section_blocker() {
  blocker=""
  case $1 in
    -) ;;
    disk2) mount_disk2 || blocker="no second file system (mounting a loop image needs root)" ;;
    C) supports "$merlox" C || blocker="the program writes no checksum list with /C yet" ;;
    check) supports "$merlox" check || blocker="the program does not take --check yet" ;;
    rename) supports "$merlox" rename || blocker="the program does not move by a rename yet" ;;
  esac
}

run_rows() {
  local section_line entry
  for section_line in "${sections[@]}"; do
    local sec kind ref needs tools title
    IFS='|' read -r sec kind ref needs tools title <<<"$section_line"
    local names=() sets=() wheres=() goals=()
    for entry in "${rows[@]}"; do
      local name rsec set where goal
      IFS='|' read -r name rsec set where goal <<<"$entry"
      [[ $rsec == "$sec" ]] && wanted "$name" || continue
      names+=("$name") sets+=("$set") wheres+=("$where") goals+=("$goal")
    done
    ((${#names[@]})) || continue
    local tool kept=()
    for tool in $tools; do
      [[ $tool == rclone* ]] && ((!have_rclone)) && continue
      kept+=("$tool")
    done
    section "$kind" "$title" "$ref" "${kept[@]}"
    local blocker i
    section_blocker "$needs"
    [[ $sec == verify ]] && [[ -z $blocker ]] && check_drop
    for i in "${!names[@]}"; do
      if [[ -n $blocker ]]; then
        skip_row "$(set_label "${sets[i]}")" "$blocker"
      else
        row "${sets[i]}" "${wheres[i]}" "${goals[i]}"
      fi
    done
    section_end
    if [[ -z $blocker ]]; then section_footer "$sec" "${sets[@]}"; fi
  done
}

# The yardstick's drop must leave none of the copies' pages in the cache.
check_drop() {
  make_set small
  rm -rf "$work/out" && mkdir "$work/out" && cp -p -R "$work/sets/small/." "$work/out/" && sync
  "$tools_dir/drop_pages" "$work/out"
  local resident
  resident=$("$tools_dir/drop_pages" --resident "$work/out")
  [[ $resident == 0 ]] || die "$resident pages of the copies stayed in the cache after the drop"
  echo "the yardstick's drop leaves 0 pages of the copies in the cache" >&2
}

# Lines under a section's table that weigh rows against each other.
section_footer() {
  local sec=$1
  shift
  case $sec in
    scale) scale_footer ;;
    rss)
      local a=${medians[mx:million:fresh:rss]:-} b=${medians[mx:tree100k:fresh:rss]:-}
      [[ -n $a && -n $b ]] && awk -v a="$a" -v b="$b" 'BEGIN {
        q = a / b
        printf "\nmerlox peak RSS at the million files / at the 100,000: %.2f, goal <= 1.5: %s\n", q, (q <= 1.5) ? "met" : "NOT met" }'
      ;;
  esac
  return 0
}

# Per-file cost: the time of ten times the files against the time of the files, for each
# tool, flat and in a tree; merlox's goal is at most 10.5.
scale_footer() {
  echo
  echo "Per-file cost: time of $(set_label flat100k | cut -d' ' -f1) files / time of" \
    "$(set_label flat10k | cut -d' ' -f1) (goal <= 10.5 for merlox), and of" \
    "$(set_label flat10k | cut -d' ' -f1) / $(set_label flat1k | cut -d' ' -f1) in ():"
  local shape tool
  for shape in flat tree; do
    local line="  $shape:"
    for tool in "${sec_tools[@]}"; do
      local t1=${medians[$tool:${shape}1k:fresh:time]:-} t10=${medians[$tool:${shape}10k:fresh:time]:-}
      local t100=${medians[$tool:${shape}100k:fresh:time]:-}
      [[ -n $t10 && -n $t100 ]] || continue
      line+=" $(tool_label "$tool") $(awk -v a="$t100" -v b="$t10" -v c="${t1:-0}" -v mx="$([[ $tool == mx ]] && echo 1)" 'BEGIN {
        q = a / b
        printf "%.2f", q
        if (mx) printf " %s", (q <= 10.5) ? "met" : "NOT met"
        if (c > 0) printf " (%.2f)", b / c }');"
    done
    echo "${line%;}"
  done
}
