#!/usr/bin/env bash
# End-to-end benchmark: makes the trees L, R, S, W, U and J (M runs on L's tree) in a temporary
# directory, then for each tree runs hvxhost (all three classes, standard output to
# /dev/null; J: the record class alone) and the floor it is held against, interleaved in the
# same loop so that both see the same machine state, and prints a Markdown table of medians,
# ratios and peak RSS.
#
#   bench/e2e.sh [--build DIR] [--scale F] [--runs N] [--trees "L R M S W U J"] [--keep]
#
#   --build DIR   build directory with bin/hvxhost, lib/libeventlog.pi.so, bench/gen_tree and
#                 bench/capture (default build-release; environment BUILD)
#   --scale F     size factor of the trees, e.g. 0.01 for a smoke run (default 1; SCALE)
#   --runs N      timed runs per command (default 5; RUNS). A tree where a warm-up run
#                 takes more than 10 s gets 3 runs, one whose every command's warm-up takes
#                 under 0.2 s (L, R, S and J here, where a few milliseconds of noise are a
#                 large part of a run) 3 x N; the table shows the count.
#   --trees LIST  which trees to run (default "L R M S W U J"; TREES)
#   --keep        keep the trees (their directory is printed) instead of removing them
#
# The floors: capture of the current file for L and M, of the current file and .1 for R, of
# every current file for S and W; for L also cat of the current file. W (20 000 small logs,
# each with its own block in etc/logrotate.d) also times hvxhost on a tree of 10 000 such
# logs (W10), to show how the time grows with the number of logs; its sizes do not scale.
# U's floor is the decompression of its .1.gz, whose text ends in no line feed (`gzip -dc`);
# the peak RSS of L, R and U is held against the text that must be held + 64 MiB. J has no syslog
# configuration, so the collector reports the journal (made by systemd-journal-remote, which
# J needs, as it needs journalctl); its floor is the journalctl run that the collector makes,
# `journalctl -D TREE/var/log/journal -n 1025 -r -o json --all --no-pager` at the default
# cap of 1024, against `hvxhost --root TREE QORXA_LinuxEventLogRecord`. Times are wall-clock
# times of the whole process (date +%s%N around /usr/bin/time), peak RSS from /usr/bin/time
# %M (for J's hvxhost the larger of hvxhost and its journalctl).
# Each command runs once untimed first (page cache warm, record count taken).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD:-build-release}
scale=${SCALE:-1}
runs=${RUNS:-5}
trees=${TREES:-"L R M S W U J"}
keep=${KEEP:-0}
# A tree whose warm-up run takes longer than this (in seconds) gets slow_runs runs.
slow_limit=10
slow_runs=3
# A tree whose every command's warm-up run takes less than this (in milliseconds) gets three
# times the runs: a few milliseconds of noise are a large part of such a run.
short_limit_ms=200
# The record cap of tree M.
m_cap=1000000
# The default record cap, and so the entries that the collector asks journalctl for (one
# more, to tell whether older ones exist).
default_cap=1024

while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --trees) trees=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "e2e: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done
[[ $build = /* ]] || build=$repo/$build

hvxhost=$build/bin/hvxhost
gen_tree=$build/bench/gen_tree
capture=$build/bench/capture
for f in "$hvxhost" "$gen_tree" "$capture" "$build/lib/libeventlog.pi.so" /usr/bin/time; do
  [[ -x $f || -f $f ]] || { echo "e2e: missing $f (build first, e.g. make bench)" >&2; exit 1; }
done
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "e2e: --runs needs a positive number" >&2; exit 2; }

# About 2.2 GiB per unit of scale is written (L 1.3 GiB, R 0.45 GiB, S 0.2 GiB, U 0.1 GiB,
# J 0.22 GiB), and W with W10 take about 0.4 GiB of small files at any scale; ask for more.
tmp=${TMPDIR:-/tmp}
need_kib=$(awk -v s="$scale" 'BEGIN { printf "%d", s * 3 * 1048576 + 524288 }')
avail_kib=$(df -Pk "$tmp" | awk 'NR == 2 { print $4 }')
if (( avail_kib < need_kib )); then
  echo "e2e: $tmp has $((avail_kib / 1024)) MiB free, needs about $((need_kib / 1024)) MiB" >&2
  exit 1
fi

work=$(mktemp -d "$tmp/hvx-e2e.XXXXXX")
cleanup() {
  if [[ $keep = 1 ]]; then
    echo "e2e: trees kept in $work" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

log() { echo "e2e: $*" >&2; }

# The trees to make: M needs L's tree.
declare -A make=()
for t in $trees; do
  case $t in
    L|M) make[L]=1 ;;
    R|S|W|U|J) make[$t]=1 ;;
    *) echo "e2e: unknown tree $t" >&2; exit 2 ;;
  esac
done
if [[ -n ${make[J]:-} ]] && ! command -v journalctl >/dev/null; then
  echo "e2e: tree J needs journalctl (and systemd-journal-remote: apt-get install systemd-journal-remote)" >&2
  exit 1
fi
for t in L R S W U J; do
  [[ -n ${make[$t]:-} ]] || continue
  log "making tree $t (scale $scale)"
  "$gen_tree" --out "$work/$t" --tree "$t" --scale "$scale" > "$work/$t.manifest"
done
if [[ -n ${make[W]:-} ]]; then
  log "making tree W10 (W with 10 000 logs)"
  "$gen_tree" --out "$work/W10" --tree W --logs 10000 --scale "$scale" > "$work/W10.manifest"
fi

# The text bytes of the file PATH of a tree's manifest.
manifest_bytes() {
  awk -v path="$2" '$2 == path { sum += $3 } END { print sum + 0 }' "$work/$1.manifest"
}
# The bytes of the files of kind KIND of a tree's manifest.
manifest_kind_bytes() {
  awk -v kind="$2" '$1 == kind { sum += $5 } END { print sum + 0 }' "$work/$1.manifest"
}
# The text bytes of the files of kind KIND of a tree's manifest.
manifest_kind_text() {
  awk -v kind="$2" '$1 == kind { sum += $3 } END { print sum + 0 }' "$work/$1.manifest"
}
# The number of files of kind KIND of a tree's manifest.
manifest_kind_count() {
  awk -v kind="$2" '$1 == kind { n++ } END { print n + 0 }' "$work/$1.manifest"
}
# The paths of the files of kind KIND (config, current, rotated) of a tree's manifest.
manifest_paths() {
  awk -v kind="$2" '$1 == kind { print $2 }' "$work/$1.manifest"
}

# run_timed NAME COMMAND...: runs the command once with standard output to /dev/null and
# appends "<nanoseconds> <peak RSS KiB>" to NAME's sample file.
run_timed() {
  local name=$1; shift
  local t0 t1 status=0
  t0=$(date +%s%N)
  /usr/bin/time -f '%e %M' -o "$work/time.out" "$@" >/dev/null 2>"$work/stderr.out" || status=$?
  t1=$(date +%s%N)
  if [[ $status -ne 0 ]]; then
    log "$name failed with status $status: $(head -c 2000 "$work/stderr.out")"
    exit 1
  fi
  echo "$((t1 - t0)) $(tail -n 1 "$work/time.out" | awk '{ print $2 }')" >> "$work/$name.samples"
}

median_s() {
  sort -n "$work/$1.samples" | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f", m / 1e9 }'
}
peak_mib() { awk '$2 > m { m = $2 } END { printf "%.0f", m / 1024 }' "$work/$1.samples"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

# Records of the record class that a run commits.
count_records() {
  "$@" 2>/dev/null | grep -c '^instance of QORXA_LinuxEventLogRecord$' || true
}

# Sets the array `cmd` to a copy of the array named $1.
get_cmd() { eval "cmd=(\"\${$1[@]}\")"; }

# measure TREE NAME...: for the command arrays of those names, one warm-up of each command, then the timed runs,
# interleaved, the order turned round on every other run. Sets `tree_runs`.
measure() {
  local tree=$1; shift
  local names=("$@") name i t0 t1 slow=0 short=1 cmd=()
  for name in "${names[@]}"; do
    rm -f "$work/$name.samples"
    get_cmd "$name"
    t0=$(date +%s%N)
    "${cmd[@]}" >/dev/null 2>&1 || { log "$name failed: ${cmd[*]}"; exit 1; }
    t1=$(date +%s%N)
    if (( (t1 - t0) / 1000000000 >= slow_limit )); then slow=1; fi
    if (( (t1 - t0) / 1000000 >= short_limit_ms )); then short=0; fi
  done
  tree_runs=$runs
  if (( short )); then tree_runs=$((runs * 3)); fi
  if (( slow && runs > slow_runs )); then tree_runs=$slow_runs; fi
  log "tree $tree: $tree_runs runs of ${names[*]}"
  for ((i = 0; i < tree_runs; i++)); do
    local order=("${names[@]}")
    if (( i % 2 )); then
      order=()
      local j
      for ((j = ${#names[@]} - 1; j >= 0; j--)); do order+=("${names[j]}"); done
    fi
    for name in "${order[@]}"; do
      get_cmd "$name"
      run_timed "$name" "${cmd[@]}"
    done
  done
}

rows=()
notes=()
goal_check() {  # VALUE LIMIT [UNIT] -> "<= LIMIT ok" or "<= LIMIT OVER"
  awk -v v="$1" -v l="$2" -v u="${3:-}" 'BEGIN { printf "<= %s%s %s", l, u, (v <= l ? "ok" : "OVER") }'
}

for t in $trees; do
  dir=$work/L
  [[ $t = R || $t = S || $t = W || $t = U || $t = J ]] && dir=$work/$t
  src=${t/M/L}
  cap_env=(env -u HVX_EVENTLOG_MAX)
  [[ $t = M ]] && cap_env=(env HVX_EVENTLOG_MAX=$m_cap)
  hv=("${cap_env[@]}" "$hvxhost" --root "$dir")
  [[ $t = J ]] && hv+=(QORXA_LinuxEventLogRecord)
  case $t in
    L|M) floor_what="capture(current)"; floor_files=(/var/log/messages) ;;
    R) floor_what="capture(current + .1)"; floor_files=(/var/log/messages /var/log/messages.1) ;;
    S|W) floor_what="capture(all current)"; mapfile -t floor_files < <(manifest_paths "$t" current) ;;
    U) floor_what="gzip -dc .1.gz"; floor_files=(/var/log/messages.1.gz) ;;
    J) floor_what="journalctl -n $((default_cap + 1)) -r -o json" ;;
  esac
  if [[ $t = J ]]; then
    floor=(journalctl -D "$dir/var/log/journal" -n $((default_cap + 1)) -r -o json --all --no-pager)
    held=$(manifest_kind_bytes J journal)
  elif [[ $t = U ]]; then
    floor=(gzip -dc "$dir/var/log/messages.1.gz")
    held=$(manifest_bytes U /var/log/messages.1.gz)
  else
    floor=("$capture" --root "$dir" "${floor_files[@]}")
    if [[ $t = S || $t = W ]]; then
      held=$(manifest_kind_text "$t" current)
    else
      held=0
      for f in "${floor_files[@]}"; do
        held=$((held + $(manifest_bytes "$src" "$f")))
      done
    fi
  fi

  commands=(hv floor)
  if [[ $t = L ]]; then
    cat_cmd=(cat "$dir/var/log/messages")
    commands+=(cat_cmd)
  fi
  if [[ $t = M ]]; then
    # Where the time goes: the message-log class alone (start, configuration), the record
    # class alone (read, cut, parse, instances, output), then all three classes.
    hv_logs=("${cap_env[@]}" "$hvxhost" --root "$dir" QORXA_LinuxMessageLog)
    hv_records=("${cap_env[@]}" "$hvxhost" --root "$dir" QORXA_LinuxEventLogRecord)
    commands+=(hv_logs hv_records)
  fi
  if [[ $t = W ]]; then
    hv_w10=("${cap_env[@]}" "$hvxhost" --root "$work/W10")
    commands+=(hv_w10)
  fi
  if [[ $t = J ]]; then
    # The part of hvxhost that is not the journal: start, configuration, no records.
    hv_logs=("${cap_env[@]}" "$hvxhost" --root "$dir" QORXA_LinuxMessageLog)
    commands+=(hv_logs)
  fi
  records=$(count_records "${hv[@]}")
  measure "$t" "${commands[@]}"

  hv_s=$(median_s hv)
  floor_s=$(median_s floor)
  r=$(ratio "$hv_s" "$floor_s")
  goal="-"
  rss_goal="-"
  held_mib=$(awk -v b="$held" 'BEGIN { printf "%.0f", b / 1048576 }')
  case $t in
    L|R|U)
      [[ $t = U ]] || goal=$(goal_check "$r" 1.2)
      limit=$(awk -v b="$held" 'BEGIN { printf "%.0f", b / 1048576 + 64 }')
      rss_goal=$(goal_check "$(peak_mib hv)" "$limit")
      ;;
    M) goal="$(goal_check "$hv_s" 1.2 " s")" ;;
    S) goal=$(goal_check "$r" 1.5) ;;
    W) goal="$(goal_check "$hv_s" 2 " s")" ;;
    J) goal=$(goal_check "$r" 1.5) ;;
  esac
  rows+=("| $t | $floor_what | $held_mib | $tree_runs | $floor_s | $hv_s | $r | $goal | $(peak_mib floor) | $(peak_mib hv) | $rss_goal | $records |")
  case $t in
    L)
      cat_s=$(median_s cat_cmd)
      notes+=("- L: cat(current) $cat_s s; capture(current) / cat(current) = $(ratio "$floor_s" "$cat_s") (goal <= 1.5)")
      ;;
    M)
      rps=$(awk -v n="$records" -v s="$hv_s" 'BEGIN { if (s > 0) printf "%.0f", n / s; else print "-" }')
      notes+=("- M: $records records in $hv_s s = $rps records/s; HVX_EVENTLOG_MAX=$m_cap")
      notes+=("- M, where the time goes (medians): capture(current) $floor_s s; hvxhost QORXA_LinuxMessageLog alone $(median_s hv_logs) s; QORXA_LinuxEventLogRecord alone $(median_s hv_records) s; all three classes $hv_s s")
      ;;
    W)
      w10_s=$(median_s hv_w10)
      notes+=("- W: hvxhost on 20000 logs $hv_s s, on 10000 logs (W10) $w10_s s; 20000 / 10000 = $(ratio "$hv_s" "$w10_s") (goal <= 2.2); peak RSS $(peak_mib hv_w10) MiB on W10")
      ;;
    J)
      entries=$(awk '$1 == "export" { print $4 }' "$work/J.manifest")
      files=$(manifest_kind_count J journal)
      notes+=("- J: a journal of $entries entries in $files file$( (( files == 1 )) || echo s), $held_mib MiB; hvxhost QORXA_LinuxEventLogRecord (journalctl through the host, then the records) $hv_s s against journalctl alone $floor_s s; hvxhost QORXA_LinuxMessageLog alone (start, configuration, no journalctl) $(median_s hv_logs) s; hvxhost's peak RSS is that of the larger of hvxhost and its journalctl")
      ;;
  esac
done

commit=$(git -C "$repo" describe --always --dirty 2>/dev/null || echo unknown)
cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
echo
echo "End-to-end, scale $scale, $(nproc) cores ($cpu), commit $commit, TZ=${TZ-<unset>}, $(date -u +%Y-%m-%d)"
echo
echo "| tree | floor | floor MiB | runs | floor s | hvxhost s | ratio | goal | floor RSS MiB | hvxhost RSS MiB | RSS goal MiB | records |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
echo
printf '%s\n' "${notes[@]}"
