#!/usr/bin/env bash
# Sets everything up, builds the programs and what lies beside them (not the tests), then starts
# kespcad with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh kesp_programs
exec "${KESP_BUILD_DIR:-build}/kespcad" "$@"
