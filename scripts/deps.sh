#!/usr/bin/env bash
# Installs the Debian packages the program, its build and its tests need, when missing.
set -euo pipefail

packages=(
    g++ cmake ninja-build ccache pkg-config
    qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
    libsqlite3-dev libpq-dev postgresql
    libxlsxwriter-dev libzip-dev libpugixml-dev
    googletest libgtest-dev libbenchmark-dev
    poppler-utils fonts-noto-cjk unicode-data bzip2
    qt6-translations-l10n
    xvfb xauth
    python3-docutils desktop-file-utils xdg-utils
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
