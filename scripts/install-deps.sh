#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; packages already
# present are left alone, so running it again costs only the dpkg queries.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    libpng-dev zlib1g-dev libjsoncpp-dev libglm-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libqoi-dev
    libsdl2-dev
    libgl-dev libgles-dev libgl1-mesa-dri xvfb xauth xdotool
    libxcb1-dev libxcb-xtest0-dev
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
# The glTF validator runs on Node.js; any node with npm will do.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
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
