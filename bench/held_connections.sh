#!/usr/bin/env bash
# Searches while idle and slow clients hold connections to kalvuno-service:
# wrk's searches per second, p99 latency and errors (timeouts after 10 s,
# socket errors, statuses other than 2xx) (2 threads, 8 connections, random
# order, a catalog of 100,000 songs in SQLite), and beside it one client
# searching on its own (searches answered, p50, p99, failures), first
# alone, then while HELD other connections (10,000 by default) of one kind
# are held open, one kind at a time:
#   idle          connected, never a byte
#   header drip   a request line, then a header byte every 4 seconds
#   body drip     a POST declaring Content-Length: 1000000, then a body byte
#                 every 4 seconds
# Each connection the service lets go is opened again at once, so the
# service is never left with fewer than it can hold. The service runs with
# the open-file limit of this shell (raised to its hard limit by the service
# itself); its log line says how many connections it holds at most.
#
#   bench/held_connections.sh [BUILD]   (environment: DURATION, default 10 s;
#                                        HELD, default 10000)
set -euo pipefail
build=$(realpath "${1:-build}")
duration="${DURATION:-10}"
count="${HELD:-10000}"
dir=$(mktemp -d)
pid=""
holder=""
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null || true
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

"$build/kalvuno_bench_service_seed" "$dir/catalog.db" 100000 >/dev/null
"$build/kalvuno-service" --db "$dir/catalog.db" --port 0 --no-demo >"$dir/log" 2>&1 &
pid=$!
for _ in $(seq 1 600); do grep -q listening "$dir/log" && break; sleep 0.1; done
host=$(grep -o 'http://[0-9.:]*' "$dir/log")
port=${host##*:}
url="$host/kalvuno/center2.fws/search?Max=10&Sort=Random&Open=1"

searches() { # label
  wrk -t 2 -c 8 -d 3s --timeout 10s "$url" >/dev/null # warm-up
  # One client searching on its own keep-alive connection beside wrk, one
  # search after the other, as the jukebox does: its p99 is each search's
  # own time. wrk's figures include its threads' waits for the processor on
  # a busy machine.
  python3 - "$port" "$duration" >"$dir/probe" <<'PY' &
import socket, sys, time
port, seconds = int(sys.argv[1]), float(sys.argv[2])
request = b"GET /kalvuno/center2.fws/search?Max=10&Sort=Random&Open=1 HTTP/1.1\r\nHost: a\r\n\r\n"
times, failed = [], 0
s = None
end = time.monotonic() + seconds
while time.monotonic() < end:
    start = time.monotonic()
    try:
        if s is None:
            s = socket.create_connection(("127.0.0.1", port), timeout=10)
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        s.sendall(request)
        answer = b""
        while True:
            data = s.recv(65536)
            if not data:
                raise OSError("closed")
            answer += data
            head = answer.find(b"\r\n\r\n")
            if head >= 0:
                at = answer.find(b"Content-Length: ")
                if len(answer) >= head + 4 + int(answer[at + 16:answer.find(b"\r\n", at)]):
                    break
        times.append(time.monotonic() - start)
    except (OSError, ValueError):
        failed += 1
        s = None
times.sort()
pick = lambda q: f"{times[min(len(times) - 1, int(len(times) * q))] * 1000:.2f}ms" if times else "-"
print(len(times), pick(0.5), pick(0.99), failed)
PY
  local probe=$!
  local out errors
  out=$(wrk -t 2 -c 8 -d "${duration}s" --timeout 10s --latency "$url")
  wait "$probe" || true
  errors=$(echo "$out" | awk '/Socket errors/ {gsub(",", ""); print $4 + $6 + $8 + $10} /Non-2xx/ {print $5}' |
    awk '{s += $1} END {print s + 0}')
  read -r probed p50 p99 failed <"$dir/probe"
  printf '| %-24s | %9s | %8s | %6s | %7s | %8s | %8s | %6s |\n' "$1" "$(echo "$out" | awk '/Requests\/sec/ {print $2}')" \
    "$(echo "$out" | awk '$1 == "99%" {print $2}')" "$errors" "$probed" "$p50" "$p99" "$failed"
}

# Holds COUNT connections of one kind against the port; every second writes
# "held let-go" to REPORT.
hold() { # kind
  python3 - "$port" "$dir/held" "$count" "$1" <<'PY' &
import errno, resource, selectors, socket, sys, time
port, report, count, kind = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4]
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
opening = {"idle": b"",
           "header": b"GET /kalvuno/center2.fws/search?Max=1 HTTP/1.1\r\nX-Slow: ",
           "body": b"POST /kalvuno/center2.fws/send HTTP/1.1\r\nHost: a\r\nContent-Length: 1000000\r\n\r\n"}[kind]
sel = selectors.DefaultSelector()
held = set()     # connected sockets
pending = set()  # connecting
let_go = 0
def connect():
    s = socket.socket()
    s.setblocking(False)
    s.connect_ex(("127.0.0.1", port))
    sel.register(s, selectors.EVENT_WRITE)
    pending.add(s)
def drop(s):
    sel.unregister(s)
    held.discard(s)
    pending.discard(s)
    s.close()
for _ in range(count):
    connect()
next_drip = time.monotonic() + 4
next_report = time.monotonic()
while True:
    for key, events in sel.select(timeout=0.2):
        s = key.fileobj
        if s in pending:
            if s.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) != 0:
                drop(s); connect(); continue
            pending.discard(s)
            held.add(s)
            sel.modify(s, selectors.EVENT_READ)
            try:
                s.send(opening)
            except OSError:
                pass
            continue
        try:
            data = s.recv(4096)
        except OSError:
            data = b""
        if not data:  # let go by the service: hold another in its place
            drop(s)
            let_go += 1
            connect()
    now = time.monotonic()
    if now >= next_drip:
        next_drip = now + 4
        if kind != "idle":
            for s in list(held):
                try:
                    s.send(b"x")
                except OSError:
                    pass
    if now >= next_report:
        next_report = now + 1
        with open(report + ".tmp", "w") as f:
            f.write(f"{len(held)} {let_go}\n")
        import os
        os.replace(report + ".tmp", report)
PY
  holder=$!
}

echo "$(grep 'holds up to' "$dir/log" || echo 'kalvuno-service: (says nothing about how many connections it holds)')"
echo
echo "| searches (random order, 100,000 songs) | wrk req/s | wrk p99 | wrk errors | one client: searches | p50 | p99 | failed |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|"
searches "alone"
summary=""
for kind in idle header body; do
  rm -f "$dir/held"
  hold "$kind"
  # Until the connections are open (or half a minute has gone).
  for _ in $(seq 1 300); do
    if [ -f "$dir/held" ]; then read -r held _ <"$dir/held"; [ "$held" -ge "$count" ] && break; fi
    sleep 0.1
  done
  read -r held_before let_go_before <"$dir/held"
  searches "$count held: $kind"
  read -r held_after let_go_after <"$dir/held"
  summary+="$kind: held $held_before at the start of the searches and $held_after at their end; the service let go of $((let_go_after - let_go_before)) meanwhile (each opened again at once)"$'\n'
  kill "$holder" 2>/dev/null || true
  wait "$holder" 2>/dev/null || true
  holder=""
  sleep 2
done
echo
printf '%s' "$summary"
