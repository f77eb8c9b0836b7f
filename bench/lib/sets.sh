# The file sets of compare.sh: what each holds and how it is made. Sourced by compare.sh,
# which sets `work`, `quick` and `tools_dir` (where make_files and drop_pages were built).

# set_shape NAME: "COUNT MIN MAX PER_DIR PER_TOP" for make_files (PER_DIR 0: one directory),
# or "usr" for the snapshot of /usr/share. Sizes are a tenth or less with --quick.
set_shape() {
  local tenth=1
  ((quick)) && tenth=10
  case $1 in
    small) echo "$((5000 / tenth)) 4096 4096 0 0" ;;
    empty) echo "$((50000 / tenth)) 0 0 0 0" ;;
    flat1k) echo "$((1000 / tenth)) 512 8192 0 0" ;;
    flat10k) echo "$((10000 / tenth)) 512 8192 0 0" ;;
    flat100k) echo "$((100000 / tenth)) 512 8192 0 0" ;;
    tree1k) echo "$((1000 / tenth)) 512 8192 20 100" ;;
    tree10k) echo "$((10000 / tenth)) 512 8192 20 100" ;;
    tree100k) echo "$((100000 / tenth)) 512 8192 20 100" ;;
    million) echo "$((1000000 / tenth)) 0 0 1000 1000" ;;
    large) local mib=$((tenth > 1 ? 8 : 64)); echo "8 $((mib << 20)) $((mib << 20)) 0 0" ;;
    huge) local mib=$((tenth > 1 ? 128 : 1024)); echo "1 $((mib << 20)) $((mib << 20)) 0 0" ;;
    usr) echo usr ;;
    *) return 1 ;;
  esac
}

# Does the set hold directories (so that merlox needs /R)?
set_is_tree() {
  local shape
  shape=$(set_shape "$1")
  [[ $shape == usr ]] && return 0
  read -r _ _ _ per_dir _ <<<"$shape"
  ((per_dir > 0))
}

number() { sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/' -e 'ta' <<<"$1"; }

# A size in bytes for people: 4 KiB, 64 MiB, 1 GiB.
bytes_text() {
  local b=$1
  if ((b >= 1 << 30 && b % (1 << 30) == 0)); then echo "$((b >> 30)) GiB"
  elif ((b >= 1 << 20 && b % (1 << 20) == 0)); then echo "$((b >> 20)) MiB"
  elif ((b >= 1 << 10 && b % (1 << 10) == 0)); then echo "$((b >> 10)) KiB"
  else echo "$b B"; fi
}

# The set's name in the table: "5,000 x 4 KiB", "100,000 small files in a tree".
set_label() {
  local shape count min max per_dir
  shape=$(set_shape "$1")
  if [[ $shape == usr ]]; then
    if ((quick)); then echo "/usr/share/doc copied whole"; else echo "/usr/share copied whole"; fi
    return
  fi
  read -r count min max per_dir _ <<<"$shape"
  local what
  if ((max == 0)); then what="$(number "$count") empty files"
  elif ((min == max)); then what="$(number "$count") x $(bytes_text "$min")"
  else what="$(number "$count") x $(awk -v a="$min" -v b="$max" 'BEGIN { printf "%g-%g KiB", a / 1024, b / 1024 }')"; fi
  if ((per_dir > 0)); then what+=" in a tree, $(number "$per_dir") a directory"; fi
  echo "$what"
}

# The number of regular files under a directory and their bytes ("files bytes"), leaving
# out a checksum list of the program's own and names that match the pattern $2.
tally() {
  find "$1" -type f ! -name MX.SHA256 ! -name "${2:-MX.SHA256}" -printf '%s\n' |
    awk '{ n++; s += $1 } END { print n + 0, s + 0 }'
}

# The set's "files bytes", counted once when it was made.
declare -A set_tallies
set_tally() { echo "${set_tallies[$1]}"; }

# Makes the set once, in $work/sets/NAME, and reads it into the page cache: every tool
# reads its sources from memory.
make_set() {
  local set=$1 dir=$work/sets/$1 shape
  [[ -d $dir ]] && return 0
  shape=$(set_shape "$set") || die "no set '$set'"
  mkdir -p "$dir"
  if [[ $shape == usr ]]; then
    # What a user can read of /usr/share, as a tree of directories and regular files:
    # links and special files are left out, so that every tool copies the same files.
    # (--quick takes /usr/share/doc alone.)
    local from=/usr/share
    ((quick)) && from=/usr/share/doc
    cp -R --no-preserve=all "$from/." "$dir/" 2>/dev/null || true
    find "$dir" ! -type d ! -type f -delete
  else
    local count min max per_dir per_top
    read -r count min max per_dir per_top <<<"$shape"
    if ((per_dir > 0)); then
      "$tools_dir/make_files" "$dir" "$count" "$min" "$max" "$per_dir" "$per_top"
    else
      "$tools_dir/make_files" "$dir" "$count" "$min" "$max"
    fi || die "cannot make the set $set"
  fi
  find "$dir" -type f -size +0 -print0 | xargs -0 -r cat >/dev/null
  local files bytes dirs
  set_tallies[$set]=$(tally "$dir")
  read -r files bytes <<<"${set_tallies[$set]}"
  dirs=$(find "$dir" -mindepth 1 -type d | wc -l)
  echo "set $set: $(number "$files") files, $(number "$bytes") bytes, $(number "$dirs") directories" >&2
}
