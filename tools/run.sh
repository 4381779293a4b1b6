#!/usr/bin/env bash
# Sets up, builds and starts the client against the local conference server
# with its demo data. Without a display it starts a virtual one of its own
# and says how to look at it.
#
# The client keeps its settings under $KD_APPDATA (default: build/demo-appdata,
# so your own settings are left alone); the server address and port of this
# run are written into that folder's settings, and the script says so when it
# replaces a server saved there before.
#
# The server is confserver on a socket of its own behind nginx as its front
# (confserver/front/front.sh and nginx.conf), which the client signs in
# to; all three end together, and a virtual display the script started ends
# with them, also when the script is killed: the kernel ends each of them
# when the script dies. A checkout serves one run at a time (build/run.lock).
# tools/run.sh --help lists the options.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
    cat <<'USAGE'
usage: tools/run.sh [OPTION]... [-- CLIENT-ARGUMENT...]

Starts the local conference server with its demo data behind nginx, and the
client pointed at it. What follows -- goes to the client as it is.

  --portal        serve the demo organisation as a "CCM" server: the client
                  then shows the server's own web pages for meetings,
                  contacts and conference control
  --tls           the front serves HTTPS (the test authority's certificate
                  for 127.0.0.1, ::1 and localhost, unless --cert and --key)
  --listen ADDRESS:PORT
                  where the front listens, for instance 0.0.0.0:8443 to
                  serve other machines (default: 127.0.0.1 and a free port)
  --cert FILE --key FILE
                  the front's certificate and key (PEM) with --tls
  -h, --help      show this and exit
USAGE
}

# A mistyped option must not start a server other than the one asked for.
refuse() {
    echo "tools/run.sh: $1" >&2
    usage >&2
    exit 2
}

seed=$root/confserver/seed/demo.json
tls= listen= cert= key=
while [ $# -gt 0 ]; do
    case $1 in
    --portal) seed=$root/confserver/seed/demo-portal.json ;;
    --tls) tls=1 ;;
    --listen)
        [ -n "${2:-}" ] || refuse "--listen takes ADDRESS:PORT"
        listen=$2
        shift
        ;;
    --cert)
        [ -n "${2:-}" ] || refuse "--cert takes a file"
        cert=$2
        shift
        ;;
    --key)
        [ -n "${2:-}" ] || refuse "--key takes a file"
        key=$2
        shift
        ;;
    -h | --help)
        usage
        exit 0
        ;;
    --)
        shift
        break
        ;;
    -*) refuse "unknown option $1" ;;
    *) refuse "the client's arguments go after --: $1" ;;
    esac
    shift
done
# nginx would take a port it cannot listen on, or an address it cannot
# parse, and the front would fail long after, for a reason buried in its log.
octet='(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])'
label='[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?'
# True when $1 is an IPv6 address: eight groups of hex digits, or fewer
# around one "::", the last two of them perhaps an IPv4 address.
is_ipv6() {
    local address=$1 group='[0-9A-Fa-f]{1,4}' part colons count=0
    [[ $address =~ ^(.*:)($octet\.){3}$octet$ ]] && address=${BASH_REMATCH[1]}0:0
    [[ $address == *::* ]] || {
        [[ $address =~ ^$group(:$group){7}$ ]]
        return
    }
    for part in "${address%%::*}" "${address#*::}"; do
        [[ $part =~ ^($group(:$group)*)?$ ]] || return 1
        colons=${part//[^:]/}
        [ -z "$part" ] || count=$((count + ${#colons} + 1))
    done
    ((count <= 7))
}
# True when $1 is an address nginx listens on: an IPv4 address, [an IPv6
# one], or a name.
is_listen_address() {
    [[ $1 =~ ^($octet\.){3}$octet$ ]] && return 0
    if [[ $1 =~ ^\[(.*)\]$ ]]; then
        is_ipv6 "${BASH_REMATCH[1]}"
        return
    fi
    ! [[ $1 =~ ^[0-9.]+$ ]] && [[ $1 =~ ^$label(\.$label)*$ ]]
}
if [ -n "$listen" ]; then
    [[ $listen =~ ^(.*):([0-9]*)$ ]] || refuse "--listen takes ADDRESS:PORT, such as 0.0.0.0:8443"
    listen_address=${BASH_REMATCH[1]} listen_port=${BASH_REMATCH[2]}
    if ! [[ $listen_port =~ ^[0-9]{1,5}$ ]] || ((10#$listen_port < 1 || 10#$listen_port > 65535)); then
        refuse "--listen: the port must be 1-65535, not \"$listen_port\""
    fi
    if ! is_listen_address "$listen_address"; then
        refuse "--listen: \"$listen_address\" is no address (an IPv4 address, [an IPv6 one] or a name)"
    fi
    listen=$listen_address:$((10#$listen_port))
fi
if [ -n "$cert$key" ] && { [ -z "$tls" ] || [ -z "$cert" ] || [ -z "$key" ]; }; then
    refuse "--cert and --key go together, with --tls"
fi
if [ -n "$cert" ]; then
    [ -r "$key" ] || refuse "--key: cannot read $key"
    if command -v openssl >/dev/null && ! openssl x509 -in "$cert" -noout 2>/dev/null; then
        refuse "--cert: $cert is no PEM certificate"
    fi
fi
build=${KD_BUILD_DIR:-$root/build}
appdata=${KD_APPDATA:-$build/demo-appdata}

# True while process $1, started at $2 (clock ticks after boot), is alive.
alive() {
    local stat
    { read -r stat </proc/"$1"/stat; } 2>/dev/null || return 1
    # shellcheck disable=SC2086 # the fields after the command's name
    set -- "$2" ${stat##*) }
    [ "$2" != Z ] && [ "${21}" = "$1" ]
}

# True when process $1 has the lock file open.
holds_lock() {
    local fd
    [ -n "$1" ] || return 1
    for fd in /proc/"$1"/fd/*; do
        [ "$fd" -ef "$lock" ] && return 0
    done 2>/dev/null
    return 1
}

# One run of a checkout at a time: a second one would take the first's
# front folder, secret and sockets from under it. The script alone holds
# the lock, and the file names it; what the script starts gets no copy of
# it, so that nothing the client starts (a browser) holds it past the run.
take_checkout() {
    local owner _
    for _ in $(seq 1 100); do
        flock -n "$lock_fd" && return 0
        read -r owner <"$lock" || owner=
        if holds_lock "$owner"; then
            echo "tools/run.sh: this checkout is running already (tools/run.sh, pid $owner), and the" \
                "server, front and settings in $build are that run's. Stop it with: kill $owner" >&2
            exit 1
        fi
        # A run that has not named itself yet, or a command a killed one
        # was running a moment ago.
        sleep 0.2
    done
    echo "tools/run.sh: $lock is locked, but by no run of this checkout" >&2
    exit 1
}

# What an earlier run started ends with it, but may not have ended yet:
# wait for it a while, then name what is left.
wait_for_earlier_run() {
    local pid started left=() _
    [ -f "$run_processes" ] || return 0
    for _ in $(seq 1 100); do
        left=()
        while read -r pid started; do
            if alive "$pid" "$started"; then left+=("$pid"); fi
        done <"$run_processes"
        [ ${#left[@]} -eq 0 ] && return 0
        sleep 0.2
    done
    echo "tools/run.sh: processes of an earlier run of this checkout are still there:" \
        "${left[*]}. End them with: kill ${left[*]}" >&2
    exit 1
}

# Starts "$@" in the background as one of the run's processes, its pid in
# started_pid: the kernel sends it TERM when its parent dies, however it
# dies (pdeathsig, which an exec keeps: front.sh's nginx has it, and ends
# its workers); the parent is the script itself, a single thread, so call
# this from no subshell. Noted in $run_processes for a later run.
declare -A started_at=()
start_in_run() {
    local stat
    setpriv --pdeathsig TERM "$@" {lock_fd}>&- &
    started_pid=$!
    { read -r stat </proc/"$started_pid"/stat; } 2>/dev/null || return 0
    # shellcheck disable=SC2086 # the fields after the command's name
    set -- ${stat##*) }
    started_at[$started_pid]=${20}
    echo "$started_pid ${20}" >>"$run_processes"
}

# Waits until the run's process $1 has ended. Not with wait: a child that
# ended while a trap broke into the script's wait can be lost to bash's
# count, and its wait would then last as long as any other child lives
# (the display, which is ended only after).
wait_ended() {
    while alive "$1" "${started_at[$1]:-}"; do
        sleep 0.1
    done
}

mkdir -p "$build"
lock=$build/run.lock run_processes=$build/run.processes
# The user's alone: another could hold the lock, or pass for the run.
(umask 077 && : >>"$lock")
exec {lock_fd}<>"$lock"
take_checkout
chmod 600 "$lock"
echo "$$" >"$lock"
wait_for_earlier_run
(umask 077 && : >"$run_processes")
# Nothing of an earlier run is alive now: what it left is stale, such as
# sockets on which the front could not listen again.
if [ -d "$build/front" ]; then
    rm -f "$build/front/nginx.pid"
    find "$build/front" -maxdepth 1 -type s -delete
fi

# What the script started ends with it: at its exit, and on Ctrl-C.
server_log= display_file= xauthority=
server_pid= front_pid= client_pid= display_pid= build_pid=
stop_all() {
    trap - EXIT INT TERM HUP
    [ -z "$build_pid" ] || kill -TERM -- "-$build_pid" 2>/dev/null || true
    for pid in $client_pid $front_pid $server_pid; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $client_pid $front_pid $server_pid; do
        wait_ended "$pid"
    done
    # The display last, so that the client ends as it was asked to rather
    # than losing its display.
    if [ -n "$display_pid" ]; then
        kill "$display_pid" 2>/dev/null || true
        wait_ended "$display_pid"
    fi
    rm -f ${server_log:+"$server_log"} ${display_file:+"$display_file"} ${xauthority:+"$xauthority"}
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

"$root/tools/install-deps.sh" {lock_fd}>&-
# The build's compilers end with it too: it runs in a process group of its
# own, which its first process ends when it gets TERM.
start_in_run setsid bash -c 'trap "trap - TERM; kill -TERM 0" TERM; "$@" & wait $!' run-build "$root/tools/build.sh"
build_pid=$started_pid
wait "$build_pid"
build_pid=

# Sets key=value in [section] of an INI file with CRLF lines, keeping the rest.
set_ini() {
    local file=$1 section=$2 key=$3 value=$4 tmp
    tmp=$(mktemp)
    touch "$file"
    awk -v section="$section" -v key="$key" -v value="$value" '
        { sub(/\r$/, "") }
        /^\[.*\]$/ {
            if (inside && !done) { print key "=" value; done = 1 }
            inside = ($0 == "[" section "]"); seen = seen || inside
        }
        inside && index($0, key "=") == 1 { if (!done) print key "=" value; done = 1; next }
        { print }
        END {
            if (!seen) print "[" section "]"
            if (!done) print key "=" value
        }' "$file" | sed 's/$/\r/' >"$tmp"
    mv "$tmp" "$file"
}

get_ini() {
    local file=$1 section=$2 key=$3
    [ -f "$file" ] || return 0
    awk -v section="$section" -v key="$key" '
        { sub(/\r$/, "") }
        /^\[.*\]$/ { inside = ($0 == "[" section "]"); next }
        inside && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }' "$file"
}

# The conference server on its socket, and its front.
server_log=$(mktemp)
front_dir=$build/front
# The front proves itself to confserver with a secret of this run's, which
# confserver makes in the front's folder.
(umask 077 && mkdir -p "$front_dir")
rm -f "$front_dir/front.secret"
# confserver listens on a socket in that folder, which only this user may
# open: no other user of the machine reaches it but through the front.
start_in_run "$build/bin/confserver" --seed "$seed" --unix "$front_dir/confserver.sock" --front unix \
    --front-secret "$front_dir/front.secret" >"$server_log" 2>&1
server_pid=$started_pid
upstream=
for _ in $(seq 1 50); do
    upstream=$(sed -n 's|.*listening on \(unix:[^ ]*\) .*|\1|p' "$server_log" | head -n 1)
    [ -n "$upstream" ] && break
    if ! kill -0 "$server_pid" 2>/dev/null; then
        cat "$server_log" >&2
        echo "The conference server did not start." >&2
        exit 1
    fi
    sleep 0.1
done
if [ -z "$upstream" ]; then
    echo "The conference server did not say its port." >&2
    exit 1
fi

# Starts the front on $1 (ADDRESS:PORT); false when it ended instead of
# listening (the port was taken meanwhile). nginx writes its pid file once
# it listens. A front that does neither within its time is ended, and the
# run with it: waited for, it would hold the run for ever without a word.
# A loaded machine's nginx takes seconds to start.
front_start_seconds=${KD_FRONT_START_SECONDS:-60}
start_front() {
    local address=$1 began=$SECONDS
    rm -f "$front_dir/error.log" "$front_dir/nginx.pid"
    start_in_run "$root/confserver/front/front.sh" "$front_dir" "$address" "$upstream" \
        ${tls:+"${cert:-$build/confserver/tls/server.pem}"} ${tls:+"${key:-$build/confserver/tls/server.key}"}
    front_pid=$started_pid
    while kill -0 "$front_pid" 2>/dev/null; do
        [ -s "$front_dir/nginx.pid" ] && return 0
        if ((SECONDS - began >= front_start_seconds)); then
            cat "$front_dir/error.log" >&2 2>/dev/null || true
            echo "The front did not start on $address within $front_start_seconds s." >&2
            exit 1
        fi
        sleep 0.1
    done
    wait "$front_pid" 2>/dev/null || true
    front_pid=
    return 1
}
if [ -n "$listen" ]; then
    if ! start_front "$listen"; then
        cat "$front_dir/error.log" >&2 2>/dev/null || true
        echo "The front did not start on $listen." >&2
        exit 1
    fi
else
    # A free port, or another when it was taken meanwhile.
    for _ in $(seq 1 10); do
        port=$(shuf -i 20000-60999 -n 1)
        # Taken by any socket, a connection's included: one of the
        # machine's own outgoing connections may hold a port of this range.
        ss -Htan "sport = :$port" | grep -q . && continue
        listen=127.0.0.1:$port
        start_front "$listen" && break
        listen=
    done
    if [ -z "$listen" ]; then
        cat "$front_dir/error.log" >&2 2>/dev/null || true
        echo "The front did not start." >&2
        exit 1
    fi
fi
listen_host=${listen%:*}
port=${listen##*:}
# The client on this machine reaches a front that listens everywhere on loopback.
case $listen_host in
0.0.0.0) host=127.0.0.1 ;;
"[::]") host=::1 ;;
*) host=${listen_host#[} host=${host%]} ;;
esac
scheme=http
[ -n "$tls" ] && scheme=https

# The client here checks that the certificate names the server it signs in
# to, and a certificate of the machine's own may not name 127.0.0.1: then a
# name that it names, that leads to this front and that the client takes as
# it is, the machine's own first (kd_signin_name says which, and why the
# client will refuse the server when none does).
tls_cert=${cert:-$build/confserver/tls/server.pem}
cacert=
if [ -n "$tls" ]; then
    chosen= warning=
    { read -r chosen && read -r warning; } < <("$build/bin/kd_signin_name" "$tls_cert" "$host" "$listen_host") || true
    if [ -n "$warning" ]; then
        echo "tools/run.sh: $warning" >&2
    elif [ -n "$chosen" ] && [ "$chosen" != "$host" ]; then
        echo "The certificate names $chosen, not $host: the client here signs in to $chosen."
        host=$chosen
    fi
    # The test authority is trusted by the client alone; curl needs it named.
    if openssl verify -no-CApath -no-CAstore -CAfile "$build/bin/rootca.pem" -untrusted "$tls_cert" "$tls_cert" \
        >/dev/null 2>&1; then
        cacert=$build/bin/rootca.pem
    elif ! openssl verify -untrusted "$tls_cert" "$tls_cert" >/dev/null 2>&1; then
        echo "tools/run.sh: no authority the client here trusts (the system's, and the test authority's" \
            "$build/bin/rootca.pem) signed $tls_cert, so it will refuse the server: add the authority" \
            "to the system's (/usr/local/share/ca-certificates, then update-ca-certificates)." >&2
    fi
fi

config="$appdata/parvela/Brivana/Config/config.ini"
# The client's folder holds passwords, tokens and logs: the user's alone.
mkdir -p "$appdata"
mkdir -m 700 -p "$appdata/parvela"
chmod 700 "$appdata/parvela"
(umask 077 && mkdir -p "$(dirname "$config")")
previous=$(get_ini "$config" Config Ip)
previous_port=$(get_ini "$config" Config port)
if [ -n "$previous" ] && [ "$previous:$previous_port" != "$host:$port" ]; then
    echo "Replacing the server saved in $config ($previous, port ${previous_port:-default}) with this run's."
fi
set_ini "$config" Config Ip "$host"
set_ini "$config" Config port "$port"
set_ini "$config" Config useHttps "$([ -n "$tls" ] && echo true || echo false)"
url_host=$host
[[ $host == *:* ]] && url_host="[$host]"
set_ini "$config" Config JoinConfServerAddress "$url_host:$port"
export KD_APPDATA=$appdata

echo "Conference server: $scheme://$url_host:$port (demo data, ends with the client);"
echo "  nginx in front ($front_dir, listening on $listen), confserver behind it on $upstream."
echo "Sign in as: demo / Demo2026!  (server $host, port $port under \"More\", HTTPS $([ -n "$tls" ] && echo on || echo off))"
echo "Or join meeting 80001 as a guest (server $url_host:$port)."
echo "Settings of this run: $appdata"
echo "Ring the signed-in demo user (the client rings within 2 s):"
echo "  curl -s ${cacert:+--cacert $cacert }-X POST $scheme://$url_host:$port/api/engine/v1/ring \\"
echo "       -H 'Content-Type: application/json' \\"
echo "       -d '{\"account\": \"demo\", \"from\": \"Carol Lee\", \"number\": \"80001\", \"audioOnly\": false}'"

if [ -z "${DISPLAY:-}" ]; then
    # A display number nobody uses, chosen by the server itself, which says
    # it once it takes connections. In a session of its own, so that Ctrl-C
    # reaches only this script, which ends the display after the client.
    # It takes only clients that show the run's cookie, which only the user
    # reads: no other user of the machine looks at the client or types into
    # it. The cookie stands for any display (family ffff, no address, no
    # number, in xauth's numeric form): the number comes later.
    display_file=$(mktemp)
    xauthority=$build/display.xauth
    rm -f "$xauthority"
    mit_magic_cookie=4d49542d4d414749432d434f4f4b49452d31
    (umask 077 && : >"$xauthority" &&
        echo "ffff 0000  0000  0012 $mit_magic_cookie 0010 $(mcookie)" | xauth -q -f "$xauthority" nmerge -)
    start_in_run setsid Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -auth "$xauthority" \
        3>"$display_file" >/dev/null 2>&1
    display_pid=$started_pid
    number=
    for _ in $(seq 1 100); do
        number=$(head -n 1 "$display_file")
        [ -n "$number" ] && break
        kill -0 "$display_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$number" ]; then
        echo "The virtual display did not start." >&2
        exit 1
    fi
    export DISPLAY=:$number XAUTHORITY=$xauthority
    echo "No display found: the client runs on the virtual display $DISPLAY, which ends with it."
    # xwd leaves some of the client's windows black here; ImageMagick reads them all.
    echo "Look at it with: XAUTHORITY=$XAUTHORITY import -display $DISPLAY -window root screen.png"
    echo "or install x11vnc, run: x11vnc -display $DISPLAY -auth $XAUTHORITY, and connect a VNC viewer."
fi
# In a session of its own: what the client starts (a browser for a link)
# is the user's, not the run's, and neither Ctrl-C nor the run's end
# reaches it.
start_in_run setsid "$build/bin/parvela" "$@"
client_pid=$started_pid
wait "$client_pid" || status=$?
client_pid=
exit "${status:-0}"
