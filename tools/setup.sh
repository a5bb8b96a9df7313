#!/usr/bin/env bash
# Installs what the build needs (Debian 12, as root), then configures and builds into build/: the
# targets named as arguments (e.g. kesp_programs), or everything.
# Idempotent: installs only missing packages and rebuilds only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-private-dev libgl-dev libfreeimage-dev zlib1g-dev libfreetype-dev libglu1-mesa-dev fonts-dejavu-core fonts-urw-base35 hershey-fonts-data
  libgtest-dev libgmock-dev libbenchmark-dev locales poppler-utils python3-ezdxf python3-shapely librecad
  libsane1 sane-utils desktop-file-utils libglib2.0-bin
)
# A tool that needs more (the walk-through's screenshots) names it here.
read -r -a extra <<<"${KESP_EXTRA_PACKAGES:-}"
packages+=("${extra[@]}")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests that check numbers ignore the user's decimal comma need a locale that has one.
installed_locales=$(locale -a 2>/dev/null || true)
if ! grep -qiE '^de_DE\.utf-?8$' <<<"$installed_locales"; then
  echo "Generating the de_DE.UTF-8 locale"
  localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

build=${KESP_BUILD_DIR:-build}
# The cache is shared by every clone on this machine: paths are taken relative to the clone.
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${KESP_CMAKE_ARGS:-}
fi
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
