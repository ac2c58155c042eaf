#!/usr/bin/env bash
# Installs every Debian package the build, the program, the tests and the
# benchmarks need.
# Idempotent: packages already present are left as they are.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ openssl
  qt6-base-dev qt6-webengine-dev
  qt6-multimedia-dev qtkeychain-qt6-dev libyuv-dev libglib2.0-dev libgstreamer1.0-dev
  xvfb xauth imagemagick librsvg2-bin libgl1-mesa-dri
  ffmpeg gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  gstreamer1.0-plugins-base-apps gstreamer1.0-x
  pulseaudio dbus dbus-x11 gnome-keyring libsecret-1-0 libnss3-tools
  g++-mingw-w64-x86-64-win32 fonts-dejavu-core
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
