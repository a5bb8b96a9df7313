#!/usr/bin/env bash
# Fuzzes by hand: builds the fuzz targets of fuzz/ with clang's libFuzzer, AddressSanitizer and UBSan into
# build-fuzz/ and runs the named targets side by side, each for SECONDS, nice'd.
#
#   bash tools/fuzz.sh SECONDS [TARGET...]      e.g.  bash tools/fuzz.sh 3600 project_file dxf_export clipping
#
# Targets: project_file scan_file raster bitmap shx_font truetype_font menu_file language_file settings_file
# expression trace clipping dxf_export (all of them when none is named). Each target's corpus grows in
# build-fuzz/corpus/<target> (seeded from fuzz/corpus/<target>); inputs that fail land in
# build-fuzz/findings/<target>/ and its log in build-fuzz/logs/<target>.log. The summary gives each
# target's runs, runs per second and findings. Afterwards the DXF export's corpus is replayed with ezdxf
# reading every file. Needs clang and libclang-rt-14-dev (apt-get install clang libclang-rt-14-dev).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: tools/fuzz.sh SECONDS [TARGET...]}
shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(project_file scan_file raster bitmap shx_font truetype_font menu_file language_file settings_file
           expression trace clipping dxf_export)
fi
build=${KESP_FUZZ_BUILD_DIR:-build-fuzz}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESP_FUZZ=ON -DKESP_BENCH=OFF
fi
cmake --build "$build" --parallel "${KESP_FUZZ_JOBS:-4}" --target "${targets[@]/#/fuzz_}"

export QT_QPA_PLATFORM=offscreen
mkdir -p "$build/logs"
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target" "$build/findings/$target"
  nice -n 10 "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$target/" \
    "$build/corpus/$target" "fuzz/corpus/$target" >"$build/logs/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done

printf '%-14s %12s %10s %9s\n' target runs runs/s findings
for target in "${targets[@]}"; do
  log="$build/logs/$target.log"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
  findings=$(find "$build/findings/$target" -type f | wc -l)
  printf '%-14s %12s %10s %9s\n' "$target" "$runs" "$rate" "$findings"
done

# The DXF files of the grown corpus (up to KESP_FUZZ_EZDXF_FILES of them, 300 unless set), read and
# audited by ezdxf through the plain replay build of the target in build/.
if [[ " ${targets[*]} " == *" dxf_export "* ]] && [ -x build/fuzz/fuzz_dxf_export ]; then
  echo "ezdxf over the DXF export's corpus:"
  mapfile -t inputs < <(find "$build/corpus/dxf_export" -type f | sort | head -n "${KESP_FUZZ_EZDXF_FILES:-300}")
  if [ ${#inputs[@]} -gt 0 ]; then
    KESP_FUZZ_EZDXF=1 build/fuzz/fuzz_dxf_export "${inputs[@]}" || status=1
  fi
fi
exit $status
