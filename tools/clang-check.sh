#!/usr/bin/env bash
# Keeps the tree building with clang as well as gcc: builds the fuzz targets' replay programs (and with
# them the core libraries and the controls) with clang into build-clang/, then replays their seeds.
# Installs clang when it is missing (Debian 12, as root). CI runs it after tools/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang++ >/dev/null 2>&1; then
  echo "Installing: clang"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends clang
fi

build=${KESP_CLANG_BUILD_DIR:-build-clang}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESP_BENCH=OFF
fi
cmake --build "$build" --parallel "${KESP_CLANG_JOBS:-$(nproc)}" --target fuzz_targets
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 300 -R '^fuzz\.'
