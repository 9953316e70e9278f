# Sourced by the bench scripts: starts bench/page_server from "$build" on
# 127.0.0.1 and sets `work` (a scratch folder) and `origin` (the server's
# http://127.0.0.1:PORT) and `refusing` (http://127.0.0.1:PORT of a port that
# refuses every connection). They go away when the sourcing script exits.
work=$(mktemp -d)
server_pid=
cleanup() {
  exec 3>&- 2>/dev/null || true
  # The server ends by the signal: its status is not the script's.
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The server lives as long as the script holds its standard input open.
mkfifo "$work/server_in"
"$build/bench/page_server" <"$work/server_in" >"$work/origin" &
server_pid=$!
exec 3>"$work/server_in"
for _ in $(seq 300); do
  [ "$(wc -l <"$work/origin")" -ge 2 ] && break
  sleep 0.1
done
origin=$(head -n1 "$work/origin")
refusing=$(sed -n 2p "$work/origin")
case "$origin" in
  http://127.0.0.1:*) ;;
  *) echo "the page server did not start" >&2; exit 1 ;;
esac
export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1
