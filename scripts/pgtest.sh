#!/usr/bin/env bash
# A private PostgreSQL server for the test suite:
#   pgtest.sh start DIR   initdb into DIR/data, serve on the Unix socket DIR/.s.PGSQL.5432 only
#   pgtest.sh stop DIR    stop it and remove DIR
#   pgtest.sh restart DIR  restart it (clients lose their connections)
#   pgtest.sh halt DIR     stop it, ending its clients' connections; resume DIR starts it again
#   pgtest.sh pause DIR    the postmaster stops answering (SIGSTOP); continue DIR lets it go on
#   pgtest.sh start-run BASE, stop-run BASE   the same for the server of one test run, in
#                          BASE-RUN: RUN is VOLARION_TEST_RUN, else the caller's process (CTest),
#                          whose test programs find it so (tests/support/PgTest.cpp); two runs
#                          at once have a server each. start-run also stops what runs that have
#                          ended left.
# Run as root (CI), the server runs as the unprivileged "postgres" user.
set -euo pipefail
what=${1:?start or stop}
dir=${2:?folder}
case "$what" in
  start-run|stop-run)
    run=${VOLARION_TEST_RUN:-$PPID}
    if [ "$what" = start-run ]; then
      for old in "$dir"-*; do
        [ -d "$old" ] || continue
        pid=${old##*-}
        case "$pid" in ''|*[!0-9]*) continue ;; esac
        [ "$pid" = "$run" ] || kill -0 "$pid" 2>/dev/null || "$0" stop "$old"
      done
    fi
    exec "$0" "${what%-run}" "$dir-$run"
    ;;
esac
# Removes a server's folder with its data, which may lie elsewhere (DIR/data a link). The suite
# leaves a gigabyte or more, and deleting it can take a minute on a busy disk: the folders are
# moved aside and removed in the background, which nothing waits for.
remove_folder() {
  local dir=$1 gone data
  [ -e "$dir" ] || [ -L "$dir" ] || return 0
  gone="$dir.gone.$$"
  if [ -L "$dir/data" ]; then
    data=$(readlink "$dir/data")
    case "$(basename "$data")" in vlpg-data-*) [ -d "$data" ] && mv "$data" "$data.gone.$$" && data="$data.gone.$$" ;; *) data="" ;; esac
  fi
  mv "$dir" "$gone"
  setsid rm -rf "$gone" ${data:+"$data"} </dev/null >/dev/null 2>&1 &
}
bin=""
for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
  [ -x "$d/pg_ctl" ] && { bin=$d; break; }
done
[ -n "$bin" ] || bin=$(dirname "$(command -v pg_ctl)")
as=()
if [ "$(id -u)" -eq 0 ]; then as=(runuser -u postgres --); fi
serve() {
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-k $dir -c listen_addresses= -p 5432 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
    "$1" >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
}
case "$what" in
  start)
    if [ -e "$dir/data/postmaster.pid" ]; then
      "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    fi
    remove_folder "$dir"
    # The folder keeps the socket, whose path has a limit of 107 bytes.
    if [ $(( ${#dir} + 18 )) -gt 100 ]; then
      echo "pgtest.sh: the folder $dir is too long for the server's socket; give a shorter one" >&2
      exit 2
    fi
    mkdir -p "$dir"
    chmod 700 "$dir"
    if [ "$(id -u)" -eq 0 ]; then chown postgres "$dir"; fi
    # The data (half a gigabyte and more) goes to TMPDIR when the server's user may write there.
    data_home=${TMPDIR:-/tmp}
    if [ "$data_home" != /tmp ] && [ -d "$data_home" ] && "${as[@]}" test -w "$data_home" -a -x "$data_home"; then
      data=$(mktemp -d "$data_home/vlpg-data-XXXXXX")
      chmod 700 "$data"
      if [ "$(id -u)" -eq 0 ]; then chown postgres "$data"; fi
      ln -s "$data" "$dir/data"
    fi
    "${as[@]}" "$bin/initdb" -D "$dir/data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
      || { cat "$dir/initdb.log" >&2; exit 1; }
    # Tests need no durability: fsync off keeps them fast.
    serve start
    ;;
  restart)
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -m fast -w -t 60 restart >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
    ;;
  halt)
    # fast: the clients' connections end at once, the commits made so far stay
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    ;;
  resume)
    serve start
    ;;
  pause|continue)
    sig=STOP; [ "$what" = continue ] && sig=CONT
    kill -"$sig" "$(head -1 "$dir/data/postmaster.pid")"
    ;;
  stop)
    if [ -e "$dir/data/postmaster.pid" ]; then
      "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null || true
    fi
    remove_folder "$dir"
    ;;
  *) echo "usage: $0 start|stop|restart|halt|resume|pause|continue DIR, start-run|stop-run BASE" >&2; exit 2 ;;
esac
