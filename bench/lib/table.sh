# The rows and tables of compare.sh: runs every tool of a row in turn, takes medians,
# weighs them against the row's goals and prints each section's table as it is done.
# Sourced by compare.sh, which sets `runs`, `baseline` and `load_samples`; the tables go
# to standard output, each as soon as its section is done, the runs' times to standard
# error.

declare -A samples bare medians
sec_tools=() sec_lines=() sec_kind=time sec_ref="" sec_title=""

median() { sort -g | awk '{ t[NR] = $1 } END { if (NR) print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'; }

# section KIND TITLE REFERENCE TOOL...: begins a table whose columns are the tools; each
# cell's ratio is to REFERENCE. KIND is `time` (seconds) or `rss` (peak resident memory,
# in MB). With --baseline, every merlox column gets the baseline's beside it.
section() {
  sec_kind=$1 sec_title=$2 sec_ref=$3
  shift 3
  sec_tools=() sec_lines=()
  local tool
  for tool in "$@"; do
    sec_tools+=("$tool")
    if [[ -n $baseline && $tool == mx* ]]; then sec_tools+=("b${tool#m}"); fi
  done
}

# Prints the section's table.
section_end() {
  local header="| set |" rule="| --- |" tool
  for tool in "${sec_tools[@]}"; do
    header+=" $(tool_label "$tool") |"
    rule+=" --- |"
  done
  {
    echo
    echo "### $sec_title"
    echo
    echo "$header goal |"
    echo "$rule --- |"
    printf '%s\n' "${sec_lines[@]}"
  }
}

# A row that cannot run yet: its reason spans the table.
skip_row() { sec_lines+=("| $1 | skipped: $2 |"); }

# A tool's samples of one row: its medians go into `medians[TOOL:SET:WHERE]`. A tool that
# ran already on the same set and destination (in an earlier row) is not run again.
# Round r starts with tool r (mod the count), so no tool always runs first or last.
measure() {
  local set=$1 where=$2
  shift 2
  local tools=() tool
  for tool in "$@"; do [[ -z ${samples[$tool:$set:$where:$sec_kind]:-} ]] && tools+=("$tool"); done
  local count=${#tools[@]} r i
  ((count)) || return 0
  for ((r = 0; r < runs; r++)); do
    local line="  $set, run $((r + 1))/$runs:"
    for ((i = 0; i < count; i++)); do
      tool=${tools[(r + i) % count]}
      load_samples+=("$(cut -d' ' -f1 /proc/loadavg)")
      if [[ $sec_kind == rss ]]; then
        rm -f "$work/rss"
        prefix=(/usr/bin/time -f %M -o "$work/rss")
        one_run "$tool" "$set" "$where"
        prefix=()
        [[ -s $work/rss ]] || die "no peak RSS for $tool"
        took=$(awk '{ printf "%.1f", $1 * 1024 / 1e6 }' "$work/rss")
        took_bare=""
      else
        one_run "$tool" "$set" "$where"
      fi
      samples[$tool:$set:$where:$sec_kind]+="$took "
      [[ -n $took_bare ]] && bare[$tool:$set:$where:$sec_kind]+="$took_bare "
      line+=" $tool $took;"
    done
    echo "$line" >&2
  done
  for tool in "${tools[@]}"; do
    local key=$tool:$set:$where:$sec_kind
    medians[$key]=$(tr ' ' '\n' <<<"${samples[$key]}" | grep . | median)
  done
}

# A goal term, weighed on the row's medians: "A/B<=X", "A/B>=X", "A<=X" (an absolute
# figure), "A<peers" (A is less than every tool of the row that is not merlox), or "A/B"
# (the ratio, shown with no goal). Prints its text; a term that names a tool the run
# did not have prints nothing.
goal_text() {
  local term=$1 set=$2 where=$3
  local a b op x
  if [[ $term =~ ^([^/<>=]+)\<peers$ ]]; then
    a=${BASH_REMATCH[1]}
    local va=${medians[$a:$set:$where:$sec_kind]:-} tool slower=""
    [[ -n $va ]] || return 0
    for tool in "${sec_tools[@]}"; do
      is_merlox "$tool" && continue
      local v=${medians[$tool:$set:$where:$sec_kind]:-}
      [[ -n $v ]] && awk -v a="$va" -v b="$v" 'BEGIN { exit !(a >= b) }' && slower+=", $(tool_label "$tool")"
    done
    if [[ -z $slower ]]; then echo "ahead of every peer: met"
    else echo "ahead of every peer: NOT met (not of ${slower#, })"; fi
    return 0
  fi
  [[ $term =~ ^([^/<>=]+)(/([^/<>=]+))?((<=|>=)([0-9.]+))?$ ]] || die "bad goal '$term'"
  a=${BASH_REMATCH[1]} b=${BASH_REMATCH[3]} op=${BASH_REMATCH[5]} x=${BASH_REMATCH[6]}
  local va=${medians[$a:$set:$where:$sec_kind]:-} vb=1 what
  [[ -n $va ]] || return 0
  what=$(tool_label "$a")
  if [[ -n $b ]]; then
    vb=${medians[$b:$set:$where:$sec_kind]:-}
    [[ -n $vb ]] || return 0
    what+=" / $(tool_label "$b")"
  fi
  # An absolute figure has the section's unit.
  local unit=""
  [[ -z $b ]] && { [[ $sec_kind == rss ]] && unit=" MB" || unit=" s"; }
  awk -v a="$va" -v b="$vb" -v op="$op" -v x="$x" -v what="$what" -v unit="$unit" 'BEGIN {
    # The goal is weighed on the figure as shown.
    q = sprintf("%.2f", a / b) + 0
    if (op == "") { printf "%s %.2f%s", what, q, unit; exit }
    met = (op == "<=") ? (q <= x + 1e-9) : (q >= x - 1e-9)
    printf "%s %.2f%s, goal %s %s%s: %s", what, q, unit, op, x, unit, met ? "met" : "NOT met" }'
}

# row SET WHERE GOALS: runs the section's tools on SET and adds the row. GOALS are goal
# terms separated by commas, or "-".
row() {
  local set=$1 where=$2 goals=$3
  make_set "$set"
  local tools=() tool
  for tool in "${sec_tools[@]}"; do
    # A baseline that lacks what the row needs leaves its cell empty.
    [[ $tool == bx* ]] && ! baseline_takes "$tool" "$set" && continue
    tools+=("$tool")
  done
  measure "$set" "$where" "${tools[@]}"
  local line="| $(set_label "$set") |" ref=${medians[$sec_ref:$set:$where:$sec_kind]:-}
  for tool in "${sec_tools[@]}"; do
    local key=$tool:$set:$where:$sec_kind v=${medians[$tool:$set:$where:$sec_kind]:-}
    if [[ -z $v ]]; then
      line+=" - |"
      continue
    fi
    local b=""
    [[ -n ${bare[$key]:-} ]] && b=$(tr ' ' '\n' <<<"${bare[$key]}" | grep . | median)
    line+=$(awk -v v="$v" -v r="$ref" -v b="$b" -v kind="$sec_kind" 'BEGIN {
      printf " %s", (kind == "rss") ? sprintf("%.1f MB", v) : sprintf("%.3f s", v)
      inner = (r != "") ? sprintf("%.2f", v / r) : ""
      if (b != "") inner = inner sprintf("%s%.3f s without sync -f", (inner != "") ? "; " : "", b)
      if (inner != "") printf " (%s)", inner
      printf " |" }')
  done
  local texts=() term text
  if [[ $goals != - ]]; then
    for term in ${goals//,/ }; do
      text=$(goal_text "$term" "$set" "$where")
      [[ -n $text ]] && texts+=("$text")
    done
  fi
  # With a baseline, each row also says how this build compares with it.
  if [[ -n $baseline ]]; then
    for tool in "${sec_tools[@]}"; do
      [[ ,$goals, == *",$tool/b${tool#m}"[,\<\>]* ]] && continue
      if [[ $tool == mx* && -n ${medians[b${tool#m}:$set:$where:$sec_kind]:-} ]]; then
        text=$(goal_text "$tool/b${tool#m}" "$set" "$where")
        texts+=("$text")
      fi
    done
  fi
  local joined
  joined=$(printf '%s; ' "${texts[@]}")
  joined=${joined%; }
  line+=" ${joined:--} |"
  sec_lines+=("$line")
}
