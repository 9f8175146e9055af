#!/usr/bin/env bash
# Installs what Pendrel needs to build and test on Debian 12, only what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git ccache
  qt6-base-dev libqt6opengl6-dev qt6-charts-dev libgl-dev libxkbcommon-dev qt6-l10n-tools
  # the keyring library reaches the desktop's Secret Service only through libsecret,
  # which it loads when it runs: without it no password can be kept
  qtkeychain-qt6-dev libsecret-1-0
  libzip-dev zlib1g-dev libdeflate-dev libssl-dev liblzma-dev libbz2-dev
  libburn-dev libisofs-dev libisoburn-dev
  libgtest-dev libgmock-dev
  # the tests' desktop theme plugin (Qt's theme of Unix desktops, a private header of Qt)
  qt6-base-private-dev
  # `make fuzz`: clang with libFuzzer and the sanitizers
  clang-14 libclang-rt-14-dev
  # the stand-ins for the designs' faces (Liberation Sans for Tahoma, Arial and MS Sans
  # Serif, Liberation Serif for Times New Roman); the tests' desktop fonts (DejaVu Sans,
  # Noto Sans, Liberation Sans)
  fonts-liberation fonts-dejavu-core fonts-noto-core
  # tools used only as test oracles (dbus-daemon: the private session bus the keyring's
  # tests put their Secret Service on)
  dbus-daemon zip unzip attr p7zip-full xorriso genisoimage crudini desktop-file-utils xdg-utils libfile-mimeinfo-perl
  shared-mime-info libglib2.0-bin poppler-utils imagemagick file python3 util-linux strace libarchive-tools
  # FAT32 and exFAT sticks for the run tests, through their FUSE drivers where the kernel
  # has neither
  dosfstools exfatprogs fusefat exfat-fuse
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
