#!/bin/bash
# SPDX-License-Identifier: MIT
# Prints both print-outs through TCupsPrinter on a private CUPS server and checks that the
# queue's device, a listener of this test, receives exactly the bytes sent. Then removes the
# queue and checks the no-default-printer error. Fails (never skips) when cupsd cannot start.
set -u
HELPER=$1
WAIT=20  # seconds, for every wait

ROOT=$(mktemp -d /tmp/halvorne-cups-XXXXXX) || { echo "FAIL: no temporary folder"; exit 1; }
# The socket backend runs as user lp and must reach the spool.
chmod 755 "$ROOT"
CUPSD_PID=
LISTENER_PID=

cleanup() {
    [ -n "$LISTENER_PID" ] && kill "$LISTENER_PID" 2>/dev/null
    [ -n "$CUPSD_PID" ] && kill "$CUPSD_PID" 2>/dev/null && wait "$CUPSD_PID" 2>/dev/null
    rm -rf "$ROOT"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    if [ -f "$ROOT/log/error_log" ]; then
        echo "--- end of the server's error log"
        tail -n 40 "$ROOT/log/error_log"
    fi
    exit 1
}

# Waits up to WAIT seconds for a command to succeed.
wait_for() {
    local deadline=$((SECONDS + WAIT))
    until "$@"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.1
    done
}

command -v cupsd >/dev/null || PATH=$PATH:/usr/sbin
command -v cupsd >/dev/null || fail "cupsd is not installed"
[ -x /usr/lib/cups/backend/socket ] || fail "the CUPS socket backend is not installed"

mkdir -p "$ROOT"/{etc/ppd,etc/ssl,spool,cache,state,log,tmp,home,listener}
chmod -R 755 "$ROOT"

cat > "$ROOT/etc/cups-files.conf" <<CONF
ServerRoot $ROOT/etc
ServerBin /usr/lib/cups
DataDir /usr/share/cups
RequestRoot $ROOT/spool
CacheDir $ROOT/cache
StateDir $ROOT/state
TempDir $ROOT/tmp
ErrorLog $ROOT/log/error_log
AccessLog $ROOT/log/access_log
PageLog $ROOT/log/page_log
Printcap $ROOT/etc/printcap
FileDevice No
Sandboxing Relaxed
SystemGroup root
CONF

cat > "$ROOT/etc/cupsd.conf" <<CONF
Listen $ROOT/cups.sock
LogLevel debug
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF

unset LPDEST PRINTER
export HOME=$ROOT/home
export CUPS_SERVER=$ROOT/cups.sock

cupsd -f -c "$ROOT/etc/cupsd.conf" -s "$ROOT/etc/cups-files.conf" >"$ROOT/log/cupsd.out" 2>&1 &
CUPSD_PID=$!

scheduler_running() {
    kill -0 "$CUPSD_PID" 2>/dev/null || return 2
    lpstat -r 2>/dev/null | grep -q "scheduler is running"
}
if ! wait_for scheduler_running; then
    cat "$ROOT/log/cupsd.out"
    fail "cupsd did not start within $WAIT s"
fi

"$HELPER" listen "$ROOT/listener" "$WAIT" &
LISTENER_PID=$!
wait_for test -s "$ROOT/listener/port" || fail "the listener did not start"
PORT=$(cat "$ROOT/listener/port")

lpadmin -p q -E -v "socket://127.0.0.1:$PORT/?snmp=false" -m raw >"$ROOT/log/lpadmin.out" 2>&1 ||
    { cat "$ROOT/log/lpadmin.out"; fail "lpadmin could not add the queue"; }
lpadmin -d q || fail "lpadmin could not make the queue the default"

STATUS=0
check_job() {  # number, helper mode
    local job=$1 mode=$2
    "$HELPER" "$mode" "$ROOT/expected.$job" || fail "printing the $mode print-out failed"
    wait_for test -f "$ROOT/listener/job.$job" || fail "the $mode job did not reach the printer within $WAIT s"
    if cmp "$ROOT/expected.$job" "$ROOT/listener/job.$job"; then
        echo "ok: $mode print-out arrived byte for byte ($(wc -c <"$ROOT/expected.$job") bytes)"
    else
        echo "FAIL: the printer received other bytes than sent for the $mode print-out"
        od -c "$ROOT/listener/job.$job" | head -20
        STATUS=1
    fi
}
check_job 1 demand
check_job 2 stats

lpadmin -x q || fail "lpadmin could not remove the queue"
scheduler_running || fail "the scheduler went down"
OUT=$("$HELPER" nodefault) || fail "expected the no-default-printer error, got: $OUT"
echo "ok: $OUT"
exit $STATUS
