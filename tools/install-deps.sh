#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Idempotent: when everything is already there it prints nothing and exits.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git ccache
    qtbase5-dev qtbase5-private-dev qttools5-dev qttools5-dev-tools
    qtwebengine5-dev libqt5webchannel5-dev libqt5svg5-dev qtmultimedia5-dev
    liblog4cplus-dev libcpp-httplib-dev libssl-dev zlib1g-dev openssl ca-certificates
    xvfb xauth x11-utils x11-apps imagemagick fonts-dejavu-core fonts-wqy-microhei
    libqt5x11extras5-dev libxcb1-dev libxcb-shape0-dev libxcb-shm0-dev xcompmgr xdotool
    libqt5multimedia5-plugins pulseaudio pulseaudio-utils libpulse-dev libudev-dev
    libkf5archive-dev nlohmann-json3-dev dpkg-dev
    clang libclang-rt-14-dev llvm-14 lld
    stress-ng
    nginx libnginx-mod-stream libnginx-mod-http-lua libnginx-mod-stream-js
)

missing=()
for pkg in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
# nginx is the local server's front, started by tools/run.sh and the tests
# as their own user with their own configuration: its package must neither
# start the system's service on port 80 nor leave it to start at boot.
policy=/usr/sbin/policy-rc.d
own_policy=
if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | "${sudo_cmd[@]}" tee "$policy" >/dev/null
    "${sudo_cmd[@]}" chmod 755 "$policy"
    own_policy=1
fi
status=0
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || status=$?
[ -n "$own_policy" ] && "${sudo_cmd[@]}" rm -f "$policy"
[ $status -eq 0 ] || exit $status
if [[ " ${missing[*]} " == *" nginx "* ]]; then
    if command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
        "${sudo_cmd[@]}" systemctl disable --now nginx >/dev/null 2>&1 || true
    else
        "${sudo_cmd[@]}" update-rc.d nginx disable >/dev/null 2>&1 || true
    fi
fi
