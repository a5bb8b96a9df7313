#!/usr/bin/env bash
# Sets everything up, then starts kespcad with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
exec "${KESP_BUILD_DIR:-build}/kespcad" "$@"
