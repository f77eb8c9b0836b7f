# Where merlox's time goes, after the tables of compare.sh: --syscalls counts the system
# calls per copied file, --profile runs merlox once per row under strace and once under
# perf. Sourced by compare.sh.

# "merlox 41.2 per file: openat 3.0 ..." from `strace -c -f` output for N files.
syscall_line() {
  awk '$1 ~ /^[0-9.]+$/ && NF >= 5 { print $4, $NF }' "$1" | sort -k1,1nr |
    awk -v n="$2" -v tool="$3" '
      $2 == "total" { total = $1; next }
      $1 / n >= 0.05 && shown++ < 10 { list = list sprintf(" %s %.1f", $2, $1 / n) }
      END { printf "%-7s %6.1f per file:%s", tool, total / n, list }'
}

profile_after() {
  local lines=() tool
  if ((syscalls)); then
    make_set small
    local files
    read -r files _ < <(tally "$work/sets/small")
    lines+=("System calls per copied file (strace -c -f, $(set_label small), start-up included):")
    for tool in mx cp rsync; do
      prefix=(strace -f -c -o "$work/strace.$tool")
      one_run "$tool" small fresh
      prefix=()
      lines+=("  $(syscall_line "$work/strace.$tool" "$files" "$tool")")
    done
  fi
  if ((profile)); then
    local perf_works=1 entry
    perf record -q -e cpu-clock -o "$work/perf.check" -- true >/dev/null 2>&1 || perf_works=0
    lines+=("Where merlox's time goes (one run of each merlox row under strace -c -f -w, one under perf):")
    for entry in "${!medians[@]}"; do
      [[ $entry == mx* && $entry != *:rss && $entry != *:check:* ]] || continue
      IFS=: read -r tool set where _ <<<"$entry"
      prefix=(strace -f -c -w -o "$work/strace.profile")
      one_run "$tool" "$set" "$where"
      prefix=()
      lines+=("  $tool on $(set_label "$set"): $took s under strace; wall time in system calls:$(
        awk '$1 ~ /^[0-9.]+$/ && NF >= 5 { print $2, $4, $NF }' "$work/strace.profile" |
          sort -k1,1gr | awk '
            $3 == "total" { total = $1; next }
            shown++ < 6 { list = list sprintf(" %s %.3f s (%d),", $3, $1, $2) }
            END { printf " %.3f s:%s", total, list }' | sed 's/,$//')")
      if ((perf_works)); then
        prefix=(perf record -q -e cpu-clock -F 2000 -o "$work/perf.data" --)
        one_run "$tool" "$set" "$where"
        prefix=()
        lines+=("    CPU samples (perf):$(
          perf report -i "$work/perf.data" --stdio --sort dso,sym 2>/dev/null |
            awk '$1 ~ /%$/ && shown++ < 8 {
              symbol = $4; for (i = 5; i <= NF; i++) symbol = symbol " " $i
              if (length(symbol) > 48) symbol = substr(symbol, 1, 45) "..."
              printf " %s %s %s,", $1, $3, symbol }' |
            sed 's/  */ /g; s/,$//')")
      fi
    done
  fi
  ((${#lines[@]})) || return 0
  { echo; printf '%s\n' "${lines[@]}"; }
}
