#!/usr/bin/env bash
# Installs every package the build, the tests and the benchmarks need on a
# Debian 12 machine, for this machine and for the unit (AArch64: the cross
# compiler, qemu-user and the arm64 builds of the libraries), and the one font
# no Debian package carries. Safe to run again: only missing packages are
# fetched, and nothing is fetched at all when everything is present.
set -euo pipefail

native=(
  build-essential cmake ninja-build ccache pkg-config git gzip
  juce-modules-source nlohmann-json3-dev libtinyxml2-dev libeigen3-dev zlib1g-dev
  libasound2-dev libdrm-dev libinput-dev libudev-dev libfreetype-dev libfontconfig-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  libsndfile1-dev
  fonts-dejavu-core  # DejaVu Sans and Sans Mono, embedded in the program at build time
  python3 python3-fonttools  # the generator of the pixel font
  libxml2-utils  # xmllint, the tests' outside check of written XML files
  python3-numpy libopenblas0-pthread  # the tests' reference of the Demucs network
  chromium chromium-driver  # the browser tests of the remote web page (WebDriver)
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
# npm (for the font below) only when the machine has none.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "[install-deps] all packages present"
else
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    echo "[install-deps] adding the arm64 architecture"
    "${sudo_cmd[@]}" dpkg --add-architecture arm64
  fi
  echo "[install-deps] installing: ${missing[*]}"
  apt_get update -q
  apt_get install -y -q --no-install-recommends "${missing[@]}"
fi

# Chivo Mono Light (OFL-1.1) comes from the npm package of the Google font,
# pinned by version and by the hash of the font file. It stays outside git;
# the build reads it from here (ORVL_CHIVO_FONT).
chivo_dir=/usr/local/share/orvelin/fonts
chivo_file=$chivo_dir/ChivoMono-Light.ttf
chivo_sha=7beab58be33a8cab025513ba5599e5713b3822ac9c24a3d3714b683e4099d3b5
chivo_pkg=@expo-google-fonts/chivo-mono@0.4.2
if [ -f "$chivo_file" ] && echo "$chivo_sha  $chivo_file" | sha256sum -c --status; then
  echo "[install-deps] Chivo Mono Light present"
  exit 0
fi
echo "[install-deps] fetching Chivo Mono Light ($chivo_pkg)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "$chivo_pkg" >/dev/null)
tar -xzf "$work"/*.tgz -C "$work" package/300Light/ChivoMono_300Light.ttf package/LICENSE_FONT
if ! echo "$chivo_sha  $work/package/300Light/ChivoMono_300Light.ttf" | sha256sum -c --status; then
  echo "[install-deps] ChivoMono_300Light.ttf from $chivo_pkg does not have the expected SHA-256" >&2
  exit 1
fi
"${sudo_cmd[@]}" mkdir -p "$chivo_dir"
"${sudo_cmd[@]}" install -m 0644 "$work/package/LICENSE_FONT" "$chivo_dir/LICENSE_FONT"
"${sudo_cmd[@]}" install -m 0644 "$work/package/300Light/ChivoMono_300Light.ttf" "$chivo_file"
echo "[install-deps] installed $chivo_file"
