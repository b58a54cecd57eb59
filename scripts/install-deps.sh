#!/usr/bin/env bash
# Installs every package the build, the tests and the benchmarks need on a
# Debian 12 machine. Safe to run again: only missing packages are fetched.
set -euo pipefail

native=(
  build-essential cmake ninja-build ccache pkg-config git gzip
  juce-modules-source nlohmann-json3-dev libtinyxml2-dev libeigen3-dev zlib1g-dev
  libasound2-dev libdrm-dev libinput-dev libudev-dev libfreetype-dev libfontconfig-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  libsndfile1-dev
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

missing=()
for p in "${native[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "[install-deps] installing: ${missing[*]}"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "[install-deps] all packages present"
fi
