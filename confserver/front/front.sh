#!/usr/bin/env bash
# Starts nginx as the local conference server's front, in the foreground, as
# the user who runs this, with the repository's configuration
# (nginx.conf beside this script) filled in for this run:
#
#   confserver/front/front.sh DIR LISTEN UPSTREAM [CERT KEY]
#
# DIR: the run's own folder (configuration, pid file, logs, temporary files;
# made when missing, the user's alone); LISTEN: the address and port nginx
# listens on (127.0.0.1:8080, 0.0.0.0:8443, [::1]:8080); UPSTREAM:
# confserver's socket (unix:DIR/confserver.sock, as tools/run.sh starts it,
# so that only the front reaches it) or its loopback address and port;
# CERT and KEY: with them nginx
# serves HTTPS with that certificate and key (PEM). It ends, its workers
# with it, on SIGTERM.
#
# confserver believes what the front says of its clients only from requests
# that carry the run's secret: start it first with
# --unix DIR/confserver.sock --front unix --front-secret DIR/front.secret
# (it makes the file; --front 127.0.0.1 with a loopback port). The
# secret goes into DIR/nginx.conf, which only the user may read, and never
# onto a command line, which every user of the machine sees.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
if [ $# -ne 3 ] && [ $# -ne 5 ]; then
    echo "usage: $0 DIR LISTEN UPSTREAM [CERT KEY]" >&2
    exit 2
fi
dir=$1 listen=$2 upstream=$3 cert=${4:-} key=${5:-}
ssl=
if [ -n "$cert" ]; then
    ssl=ssl
else
    # nginx loads a certificate it is given even where no address serves
    # TLS: the test authority's is always there after a build.
    cert=${KD_BUILD_DIR:-$root/build}/confserver/tls/server.pem
    key=${cert%.pem}.key
fi
(umask 077 && mkdir -p "$dir")
chmod 700 "$dir"
dir=$(cd "$dir" && pwd)
secret=
[ -f "$dir/front.secret" ] && read -r secret <"$dir/front.secret"
if ! [[ $secret =~ ^[A-Za-z0-9]{32,256}$ ]]; then
    echo "$0: no secret in $dir/front.secret: start confserver with --front-secret $dir/front.secret first" >&2
    exit 2
fi
# The gate hands connections to the HTTP server on sockets in DIR, which
# any process that reaches them could name clients through: the run's user's
# alone. A socket's path has at most 107 bytes, the longest's name 15.
if [ ${#dir} -gt 91 ]; then
    echo "$0: the folder's path is too long for the front's sockets (at most 91 bytes): $dir" >&2
    exit 2
fi
# nginx leaves its sockets' files behind when a start fails (an address
# taken) or it is killed, and cannot listen on them again: those of a front
# that no longer listens go; a front that still does keeps its folder.
for socket in "$dir"/{http,local-http,local,places,owner}.sock; do
    [ -S "$socket" ] || continue
    if ss -Hxl | awk -v path="$socket" '$5 == path { found = 1 } END { exit !found }'; then
        echo "$0: a front listens in $dir already ($socket)" >&2
        exit 1
    fi
    rm -f "$socket"
done
cert=$(realpath "$cert")
key=$(realpath "$key")
user_line="s|@USER@|$(id -un) $(id -gn)|"
# nginx switches its workers to another user only when it starts as root.
[ "$(id -u)" -eq 0 ] || user_line='/^user @USER@;$/d'
config=$(sed -e "$user_line" -e "s|@DIR@|$dir|g" -e "s|@LISTEN@|$listen|g" -e "s|@SSL@|$ssl|g" \
    -e "s|@UPSTREAM@|$upstream|g" -e "s|@CERT@|$cert|g" -e "s|@KEY@|$key|g" -e "s|@HERE@|$here|g" \
    "$here/nginx.conf")
# The secret by the shell's own means: the arguments of a command are anybody's to read.
rm -f "$dir/nginx.conf"
(umask 077 && printf '%s\n' "${config//@SECRET@/$secret}" >"$dir/nginx.conf")
exec nginx -p "$dir" -c "$dir/nginx.conf" -e "$dir/error.log"
