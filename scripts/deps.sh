#!/usr/bin/env bash
# Installs the Debian packages the program, its build and its tests need, when missing, with
# apt-get (Debian 12 or later, Ubuntu 24.04 or later); through sudo when not run as root.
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
    clang locales
)

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
updated=""

install() {
    echo "Installing: $*"
    if [ -z "$updated" ]; then
        $SUDO apt-get update -qq
        updated=1
    fi
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "$@"
}

status=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
    grep -qx "$p install ok installed" <<<"$status" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    install "${missing[@]}"
fi

# The libFuzzer runtime of the installed clang, for the fuzzers scripts/test.sh runs: a package
# of its own from clang 14 of Debian 12 on (libclang-rt-N-dev), part of libclang-common-N-dev
# before.
has_fuzzer_runtime() {
    compgen -G "$(clang++ -print-resource-dir)/lib/*/libclang_rt.fuzzer*.a" >/dev/null
}
if ! has_fuzzer_runtime; then
    major=$(clang++ --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
    if [ -z "$updated" ]; then
        $SUDO apt-get update -qq
        updated=1
    fi
    runtime=""
    for p in "libclang-rt-$major-dev" "libclang-common-$major-dev"; do
        if apt-cache show "$p" >/dev/null 2>&1; then
            runtime=$p
            break
        fi
    done
    [ -n "$runtime" ] && install "$runtime"
    if ! has_fuzzer_runtime; then
        echo "deps: clang++ $major has no libFuzzer runtime (libclang_rt.fuzzer) and no package of it was found" >&2
        exit 1
    fi
fi

# The German locale, whose decimal comma the test of numbers and the C library's locale sets.
# Listed in /etc/locale.gen where there is one, so that Debian's locale-gen keeps it.
has_locale() {
    locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'
}
if ! has_locale; then
    echo "Generating the locale de_DE.UTF-8"
    if [ -f /etc/locale.gen ] && ! grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen; then
        if grep -q '^# *de_DE\.UTF-8 UTF-8' /etc/locale.gen; then
            $SUDO sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
        else
            echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
        fi
    fi
    $SUDO localedef -i de_DE -c -f UTF-8 de_DE.UTF-8 || true
    if ! has_locale; then
        echo "deps: the locale de_DE.UTF-8 could not be generated" >&2
        exit 1
    fi
fi
