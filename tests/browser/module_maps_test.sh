#!/usr/bin/env bash
# The program links no web engine. It maps its browser module, and the web
# engine with it, only when it shows web pages; without the module beside it
# it runs on, without them. Runs under the test command's X server.
set -euo pipefail
program="$1"
work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

! ldd "$program" | grep -i webengine || fail "the program is linked with the web engine"

# The start page goes to a port nobody listens on.
export HOME="$work" KALVUNO_HOME="$work/profile" KALVUNO_SERVICE_HOST=127.0.0.1:1 KALVUNO_VERBOSE=1 \
  KALVUNO_AUDIO_SINK="fakesink sync=true"
mkdir -p "$KALVUNO_HOME"
printf '[General]\r\nSetup=1\r\n' >"$KALVUNO_HOME/Kalvuno.ini"

# run NAME PROGRAM [VAR=VALUE...] [-- ARGUMENTS]: starts the program, keeps its
# memory map after 4 s (the run "with": once it has asked for its start page),
# then closes it as the desktop would and checks that it ended well.
run() {
  local name="$1" exe="$2" vars=() args=()
  shift 2
  while [ $# -gt 0 ] && [ "$1" != -- ]; do vars+=("$1"); shift; done
  [ $# -gt 0 ] && shift && args=("$@")
  env "${vars[@]}" "$exe" "${args[@]}" 2>"$work/$name.log" &
  pid=$!
  if [ "$name" = with ]; then
    # Until the web view has asked for its start page (20 s at most).
    for _ in $(seq 200); do
      if [ -s "$work/requests" ]; then break; fi
      sleep 0.1
    done
    sleep 1
  else
    sleep 4
  fi
  kill -0 "$pid" 2>/dev/null || { cat "$work/$name.log"; fail "$name: the program ended by itself"; }
  cp "/proc/$pid/maps" "$work/$name.maps"
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || { cat "$work/$name.log"; fail "$name: exit status $status"; }
}

run without "$program" KALVUNO_NO_BROWSER=1
! grep -E "libkalvuno_browser|WebEngine" "$work/without.maps" || fail "without the web view: module or engine mapped"

# With the web view and a song named on the command line: the window loads
# the module once the song plays, and the web view asks a service of ours for
# the start page.
python3 - "$work/requests" >"$work/port" 2>/dev/null <<'PY' &
import http.server, sys
log = open(sys.argv[1], "a", buffering=1)
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        log.write(self.path + "\n")
        body = b"<html><body>top</body></html>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_port, flush=True)
server.serve_forever()
PY
server=$!
trap 'kill $server 2>/dev/null; cleanup' EXIT
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
gst-launch-1.0 -q audiotestsrc num-buffers=400 ! audio/x-raw,rate=44100,channels=2 ! audioconvert ! lamemp3enc ! \
  filesink location="$work/tone.mp3"
printf '[%s]\r\nTitle=Tone\r\nMP3=%s\r\n' "$work/tone.mp3" "$work/tone.mp3" >"$work/tone.pl"
run with "$program" KALVUNO_SERVICE_HOST="127.0.0.1:$(cat "$work/port")" -- "$work/tone.pl"
grep -q "libkalvuno_browser.so" "$work/with.maps" || fail "with the web view: the module is not mapped"
grep -q "libQt6WebEngineCore" "$work/with.maps" || fail "with the web view: the web engine is not mapped"
grep -qx "/kalvuno/top.html" "$work/requests" || { cat "$work/with.log"; fail "with the web view: no start page asked for"; }

# A copy of the program with its resources but no module beside it.
mkdir "$work/bare"
cp "$program" "$work/bare/"
cp -r "$(dirname "$program")/data" "$work/bare/"
run missing "$work/bare/$(basename "$program")"
grep -q "no browser module" "$work/missing.log" || { cat "$work/missing.log"; fail "no word of the missing module"; }
! grep -E "libkalvuno_browser|WebEngine" "$work/missing.maps" || fail "without the module: engine mapped"
echo "browser module checked"
