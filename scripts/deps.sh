# Debian packages the project needs, installed when missing. Sourced by
# run.sh and test.sh; quiet when everything is there.

TESSALY_PACKAGES=(
    cmake ninja-build g++ clang clang-format pkg-config ccache
    libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev
    libwxgtk3.2-dev libgtk-3-dev zlib1g-dev nlohmann-json3-dev libcli11-dev
    libusb-1.0-0-dev libglib2.0-dev
    umockdev libumockdev-dev gir1.2-umockdev-1.0
    xvfb xauth x11-utils python3-pyatspi
    python3-dbusmock dbus python3-jsonschema tmux
    dpkg-dev file appstream desktop-file-utils libxml2-utils polkitd devscripts
    lintian man-db python3-debian rpm rpm2cpio cpio rpmlint mmdebstrap
    qemu-system-x86 busybox-static e2fsprogs python3
)

tessaly_ensure_packages() {
    local missing=()
    local package
    for package in "${TESSALY_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
