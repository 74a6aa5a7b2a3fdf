#!/usr/bin/env bash
# Installs the Debian packages that are missing; packages already present are
# left alone, so running it again costs only the dpkg queries.
#   install-deps.sh programs   what the three programs and the sample tools build with
#   install-deps.sh tests      that, and what the tests and the benchmarks need (the default)
set -euo pipefail

programs=(
    build-essential cmake pkg-config
    libpng-dev zlib1g-dev libjsoncpp-dev libglm-dev
    libsdl2-dev libgl-dev libgles-dev
)
tests=(
    libgtest-dev libgmock-dev libbenchmark-dev
    libqoi-dev
    libgl1-mesa-dri xvfb xauth
    libxcb1-dev libxcb-xtest0-dev
)

packages=("${programs[@]}")
case "${1:-tests}" in
programs) ;;
tests) packages+=("${tests[@]}") ;;
*)
    echo "usage: $0 [programs|tests]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
# The glTF validator the tests run is a Node.js program; any node with npm will do.
if [ "${1:-tests}" = tests ] && { ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; }; then
    missing+=(nodejs npm)
fi

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
