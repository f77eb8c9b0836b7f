# What a build of merlox can do, asked of the program itself on a tiny set with no
# terminal: rows for work still to come are skipped with a note until it can. Sourced by
# compare.sh, which sets `work` and `tools_dir`.

declare -A probed

# Runs PROGRAM headless with ARGS; status 0 and nothing else asked.
quiet_run() {
  local program=$1
  shift
  quiet=1
  local status=0
  run_merlox "$program" headless "" "$@" || status=1
  quiet=""
  return $status
}

# supports PROGRAM FEATURE: R (copies a tree), C (writes a checksum list with /C), check (checks
# a directory against its list), rename (moves within one file system by a rename).
supports() {
  local program=$1 feature=$2 key="$1:$2"
  if [[ -z ${probed[$key]:-} ]]; then
    local dir=$work/probe
    rm -rf "$dir" && mkdir -p "$dir/src/sub" "$dir/out"
    echo top >"$dir/src/top" && echo sub >"$dir/src/sub/sub"
    local result=no
    case $feature in
      R) quiet_run "$program" "$dir/src" "$dir/out/" /R && [[ -f $dir/out/sub/sub ]] && result=yes ;;
      C) quiet_run "$program" "$dir/src" "$dir/out/" /C && [[ -s $dir/out/MX.SHA256 ]] && result=yes ;;
      check)
        (cd "$dir/src" && sha256sum top >MX.SHA256)
        quiet_run "$program" --check "$dir/src" && grep -q 'top: OK' "$work/stdout" && result=yes ;;
      rename)
        local inode
        inode=$(stat -c %i "$dir/src/top")
        quiet_run "$program" "$dir/src/top" "$dir/out/" /M &&
          [[ -f $dir/out/top && $(stat -c %i "$dir/out/top") == "$inode" ]] && result=yes ;;
    esac
    probed[$key]=$result
    echo "probe: $(basename "$program") $feature: $result" >&2
  fi
  [[ ${probed[$key]} == yes ]]
}

# Can the --baseline program run TOOL on SET?
baseline_takes() {
  parse_tool "$1"
  local option
  for option in "${t_opts[@]}"; do
    [[ $option == C || $option == check ]] && { supports "$baseline" "$option" || return 1; }
  done
  if [[ -n ${2:-} ]] && set_is_tree "$2"; then supports "$baseline" R || return 1; fi
  return 0
}
