#!/usr/bin/env bash
# Installs every package the build, the tests and the benchmarks need on a
# Debian 12 machine, for this machine and for the unit (AArch64: the cross
# compiler, qemu-user and the arm64 builds of the libraries). Safe to run
# again: only missing packages are fetched, and nothing is fetched at all when
# everything is present.
set -euo pipefail

native=(
  build-essential cmake ninja-build ccache pkg-config git gzip
  juce-modules-source nlohmann-json3-dev libtinyxml2-dev libeigen3-dev zlib1g-dev
  libasound2-dev libdrm-dev libinput-dev libudev-dev libfreetype-dev libfontconfig-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  libsndfile1-dev
  fonts-dejavu-core  # a system font for the headless drawing tests until the embedded fonts exist
)

# The unit's build runs on this machine's cross compiler and emulator...
cross_tools=(g++-aarch64-linux-gnu qemu-user)
# ...and links the arm64 builds of the libraries above. JUCE (module sources),
# nlohmann-json and Eigen are header-only and serve both machines as they are,
# but the libraries JUCE's package depends on (images, audio formats) are
# needed as arm64 builds too.
cross_libs=(
  libtinyxml2-dev zlib1g-dev libjpeg-dev libpng-dev libflac-dev libvorbis-dev
  libasound2-dev libdrm-dev libinput-dev libudev-dev libfreetype-dev libfontconfig-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsndfile1-dev
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
apt_get() { "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }

wanted=("${native[@]}" "${cross_tools[@]}")
for p in "${cross_libs[@]}"; do
  wanted+=("$p:arm64")
done

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "[install-deps] all packages present"
  exit 0
fi

if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "[install-deps] adding the arm64 architecture"
  "${sudo_cmd[@]}" dpkg --add-architecture arm64
fi
echo "[install-deps] installing: ${missing[*]}"
apt_get update -q
apt_get install -y -q --no-install-recommends "${missing[@]}"
