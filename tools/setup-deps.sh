#!/usr/bin/env bash
# Installs the Debian packages the build, the app and the tests need, only when one is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev lld
  qt6-base-dev qt6-svg-dev qt6-serialport-dev qt6-tools-dev libgl-dev qcoro-qt6-dev
  libssh-dev libsodium-dev libsqlite3-dev libutf8proc-dev nlohmann-json3-dev libsecret-1-dev libqrencode-dev libicu-dev
  libudev-dev libboost-dev libssl-dev libpq-dev libcurl4-openssl-dev libhpdf-dev libfido2-dev
  libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev
  openssh-server openssh-client tmux mosh zsh fish vim dbus dbus-x11 gnome-keyring libsecret-tools
  podman runc slirp4netns socat busybox inetutils-telnetd python3-dbusmock avahi-daemon avahi-utils xdg-utils postgresql
  fonts-jetbrains-mono fonts-inter fonts-noto-color-emoji fonts-noto-cjk fonts-material-design-icons-iconfont
  locales fonts-dejavu-core poppler-utils zbar-tools oathtool curl libzip-dev zlib1g-dev unzip nodejs openssl
  xvfb xdotool x11-apps libxtst-dev libxdamage-dev fontforge python3-fontforge python3-cryptography
  # The journeys (tests/journeys): the accessibility bus and its Python bindings, X from Python
  at-spi2-core gir1.2-atspi-2.0 python3-gi python3-xlib
  # Programs whose --help the assistant's option records are checked against (the build reads them too)
  sudo nano tree iptables plocate bind9-dnsutils netcat-openbsd fdisk usbutils pciutils sysstat rpm
  pacman-package-manager dnf zypper firewalld
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The password-prompt tests run real sudo and su under these languages. Both are setuid, so glibc
# reads only the system's locales (it ignores LOCPATH): they are made in the system's folder.
for locale in en_US fr_FR de_DE es_ES it_IT; do
  if ! locale -a 2>/dev/null | grep -ix "${locale}.utf-\?8" >/dev/null; then
    echo "Making the locale ${locale}.UTF-8"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    # Exit status 1 also means "made, with warnings": whether it is there now is what counts.
    "${sudo_cmd[@]}" localedef -i "$locale" -c -f UTF-8 -A /usr/share/locale/locale.alias "${locale}.UTF-8" || true
    locale -a | grep -ix "${locale}.utf-\?8" >/dev/null || { echo "could not make ${locale}.UTF-8" >&2; exit 1; }
  fi
done
