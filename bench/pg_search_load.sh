#!/usr/bin/env bash
# Every kind of search against the PostgreSQL store at a million songs, at 8
# and at 64 keep-alive connections (wrk on the same machine): searches per
# second and p50/p99 latency, medians of RUNS runs; then EXPLAIN ANALYZE of the
# slowest statement the service sent, and the database's size.
#
#   bench/pg_search_load.sh [BUILD] [OLD_BUILD]
#
# The catalog is seeded once into a PostgreSQL server kept in PG_DIR (default
# ~/.cache/kalvuno-bench/pg) and taken as it is on the next run: seeding a
# million songs takes minutes. OLD_BUILD, a build of an earlier version, is
# measured in the same run, each query alternating with the new build, on a
# copy of the catalog set back to schema version OLD_PG_SCHEMA (made once,
# before the new build first migrates the catalog). Environment: SIZE
# (1000000), DURATION per query (5 s), RUNS (3), CONNECTIONS ("8 64"),
# DB_CONNECTIONS for the service (its default when empty), PG_SHARED_BUFFERS
# (2GB: the whole catalog, as the README advises at this size).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-build}")
old="${2:-}"
[ -n "$old" ] && old=$(realpath "$old")
size="${SIZE:-1000000}"
duration="${DURATION:-5}"
runs="${RUNS:-3}"
connections="${CONNECTIONS:-8 64}"
pg_dir="${PG_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kalvuno-bench/pg}"
dir=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

# label|query (CP932, percent-encoded): 山 %8ER (in ~12 % of the artists),
# 山田 %8ER%93c (~0.35 %), 鬼 %8BS and 鬼塚 %8BS%92%CB (0.1 %), genre rock
# (12.5 %), artist kara (~0.35 %).
queries=(
  "random|Sort=Random" "newest|Sort=New" "rank|Sort=Rank0"
  "random, 1 char common|Sort=Random&Artist=%8ER" "random, 1 char rare|Sort=Random&Artist=%8BS"
  "random, 2 chars common|Sort=Random&Artist=%8ER%93c" "random, 2 chars rare|Sort=Random&Artist=%8BS%92%CB"
  "random, 3+ chars common|Sort=Random&Genre=rock" "random, 3+ chars rare|Sort=Random&Artist=kara"
  "newest, 1 char common|Sort=New&Artist=%8ER" "rank, 1 char common|Sort=Rank0&Artist=%8ER"
  "newest, 3+ chars common|Sort=New&Genre=rock" "newest, 3+ chars rare|Sort=New&Artist=kara"
  "rank, 3+ chars rare|Sort=Rank0&Artist=kara"
)

url=$(PG_SHARED_BUFFERS="${PG_SHARED_BUFFERS:-2GB}" "$here/../scripts/pg-scratch.sh" start "$pg_dir")
db="${url%/*}/s$size"
if ! psql -X -q "$db" -c "SELECT 1" >/dev/null 2>&1; then
  echo "seeding $size songs into $db (once)..." >&2
  psql -X -q "$url" -c "CREATE DATABASE s$size"
  "$build/kalvuno_bench_service_seed" "$db" "$size" >/dev/null
fi
olddb=""
if [ -n "$old" ]; then
  olddb="${url%/*}/s${size}_old"
  if ! psql -X -q "$olddb" -c "SELECT 1" >/dev/null 2>&1; then
    psql -X -q "$url" -c "CREATE DATABASE s${size}_old TEMPLATE s$size"
    psql -X -q "$olddb" -c "UPDATE schema_version SET version = ${OLD_PG_SCHEMA:?}" -c "UPDATE rank_state SET week = -1"
  fi
fi

start_service() { # binary db
  : >"$dir/log"
  local extra=()
  [ -n "${DB_CONNECTIONS:-}" ] && extra=(--db-connections "$DB_CONNECTIONS")
  "$1/kalvuno-service" --db "$2" --port 0 --no-demo --no-limits "${extra[@]}" >>"$dir/log" 2>&1 &
  pid=$!
  for _ in $(seq 1 6000); do grep -q listening "$dir/log" && break; sleep 0.1; done
  host=$(grep -o 'http://[0-9.:]*' "$dir/log")
  base=$host/kalvuno/center2.fws/search
}
stop_service() { kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""; }
# shellcheck source=wrk_figures.sh
. "$here/wrk_figures.sh"
one_run() { # connections query -> "req/s p50 p99 non-2xx"
  local out
  out=$(wrk -t 2 -c "$1" -d "${duration}s" --latency "$base?Max=10&$2&Open=1")
  echo "$(echo "$out" | awk '/Requests\/sec/ {print $2}') $(echo "$out" | awk '$1 == "50%" {print $2}' | ms)" \
       "$(echo "$out" | awk '$1 == "99%" {print $2}' | ms)" \
       "$(echo "$out" | awk '/Non-2xx/ {print $NF; f = 1} END {if (!f) print 0}')"
}

results="$dir/results"
: >"$results"
for run in $(seq 1 "$runs"); do
  for who in new old; do
    if [ "$who" = old ]; then [ -n "$old" ] || continue; start_service "$old" "$olddb"; else start_service "$build" "$db"; fi
    wrk -t 2 -c 8 -d 3s "$base?Max=10&Sort=Random&Open=1" >/dev/null # warm-up
    for q in "${queries[@]}"; do
      for c in $connections; do echo "$who|$c|${q%%|*}|$(one_run "$c" "${q#*|}")" >>"$results"; done
    done
    stop_service
  done
done

echo "PostgreSQL, $size songs; medians of $runs runs of ${duration} s; latency in ms; errors: answers other than 200."
echo
echo "| binary | search | connections | req/s | p50 | p99 | errors |"
echo "|---|---|---:|---:|---:|---:|---:|"
for who in old new; do
  [ "$who" = new ] || [ -n "$old" ] || continue
  for q in "${queries[@]}"; do
    for c in $connections; do
      rows=$(awk -F'|' -v w="$who" -v c="$c" -v q="${q%%|*}" '$1 == w && $2 == c && $3 == q {print $4}' "$results")
      printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$who" "${q%%|*}" "$c" \
        "$(echo "$rows" | awk '{print $1}' | median)" "$(echo "$rows" | awk '{print $2}' | median)" \
        "$(echo "$rows" | awk '{print $3}' | median)" "$(echo "$rows" | awk '{print $4}' | median)"
    done
  done
done

# The slowest statement of each build: every statement of its search with
# the highest p99 at the most connections is explained for a few seconds.
worst_c=$(echo $connections | awk '{print $NF}')
log="$pg_dir/server.log"
explain_worst() { # who binary db
  local worst query="" mark name=${3##*/}
  worst=$(awk -F'|' -v w="$1" -v c="$worst_c" '$1 == w && $2 == c {split($4, v, " "); print v[3] "|" $3}' "$results" \
    | sort -t'|' -k1,1gr | head -n 1 | cut -d'|' -f2)
  for q in "${queries[@]}"; do [ "${q%%|*}" = "$worst" ] && query="${q#*|}"; done
  psql -X -q "$3" -c "ALTER DATABASE $name SET session_preload_libraries = 'auto_explain'" \
    -c "ALTER DATABASE $name SET auto_explain.log_min_duration = 0" \
    -c "ALTER DATABASE $name SET auto_explain.log_analyze = on" -c "ALTER DATABASE $name SET auto_explain.log_buffers = on"
  start_service "$2" "$3"
  wrk -t 2 -c 8 -d 2s "$base?Max=10&$query&Open=1" >/dev/null # the first statements of a session are slower
  mark=$(wc -c <"$log")
  wrk -t 1 -c 4 -d 3s "$base?Max=10&$query&Open=1" >/dev/null
  stop_service
  psql -X -q "$3" -c "ALTER DATABASE $name RESET ALL"
  echo
  echo "$1 build: the slowest statement of the search with the highest p99 at $worst_c connections ($worst), EXPLAIN ANALYZE:"
  echo
  tail -c +"$((mark + 1))" "$log" | awk '
    /LOG:  duration: / { if (plan != "" && d > best) { best = d; top = plan } plan = $0 "\n"; d = $0; sub(/.*duration: /, "", d); d += 0; next }
    plan != "" && /^\t|^  / { plan = plan $0 "\n"; next }
    plan != "" { if (d > best) { best = d; top = plan } plan = "" }
    END { if (plan != "" && d > best) top = plan; printf "%s", top }' | sed 's/^/    /'
}
[ -n "$old" ] && explain_worst old "$old" "$olddb"
explain_worst new "$build" "$db"

for who in old new; do
  [ "$who" = new ] || [ -n "$old" ] || continue
  d=$db; [ "$who" = old ] && d=$olddb
  echo
  echo "$who build's database: $(psql -X -At "$d" -c "SELECT pg_size_pretty(pg_database_size(current_database()))");" \
    "largest relations with their indexes:"
  psql -X -At "$d" -F ' ' -c "SELECT relname, pg_size_pretty(pg_total_relation_size(oid)) FROM pg_class
    WHERE relkind = 'r' AND relnamespace = 'public'::regnamespace ORDER BY pg_total_relation_size(oid) DESC LIMIT 4" \
    | sed 's/^/    /'
done
