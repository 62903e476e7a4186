#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The WebAssembly engine's search speed under node against the native
# build's, in the same run: `tarvolin bench`, `node tarvolin.js bench` and
# `node --no-liftoff tarvolin.js bench` taking turns, the median nodes per
# second of each and their ratios to the native build.
#
# Node (as Chrome) first runs the module's code from its quick baseline
# compiler and moves the hot functions to the optimising one as they run, on
# background threads; --no-liftoff starts with the optimised code, as a page
# does once the browser has it in its code cache. A busy machine delays the
# optimising compiler and so pulls the first figure down.
#
#   bench/web-nps.sh [build-dir] [web-build-dir] [runs]
#
# Defaults: build, build-web, 5 runs each. Both must be built (README).
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build}/tarvolin
web=${2:-build-web}/tarvolin.js
runs=${3:-5}
for f in "$native" "$web"; do
  [ -e "$f" ] || { echo "web-nps: $f is missing; build it first" >&2; exit 2; }
done

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : int((a[NR/2]+a[NR/2+1])/2)}'; }
nps_of() { tail -n 1 | awk '$2 == "nodes" && $4 == "nps" {print $1, $3}'; }

native_nps=()
web_nps=()
optimised_nps=()
signatures=""
for i in $(seq "$runs"); do
  read -r sig nps < <("$native" bench | nps_of)
  native_nps+=("$nps"); signatures+="$sig "
  read -r sig nps < <(node "$web" bench | nps_of)
  web_nps+=("$nps"); signatures+="$sig "
  read -r sig nps < <(node --no-liftoff "$web" bench | nps_of)
  optimised_nps+=("$nps"); signatures+="$sig "
  echo "run $i: native ${native_nps[-1]} nps, wasm ${web_nps[-1]} nps, wasm optimised from the start ${optimised_nps[-1]} nps"
done
n=$(printf '%s\n' "${native_nps[@]}" | median)
w=$(printf '%s\n' "${web_nps[@]}" | median)
o=$(printf '%s\n' "${optimised_nps[@]}" | median)
echo "signatures: $(echo "$signatures" | tr ' ' '\n' | sort -u | xargs)"
echo "load average at the end: $(cut -d ' ' -f 1-3 /proc/loadavg)"
echo "median native: $n nps"
echo "median wasm (node $(node --version)): $w nps"
echo "median wasm, node --no-liftoff: $o nps"
awk -v w="$w" -v o="$o" -v n="$n" 'BEGIN {
  printf "ratio wasm / native: %.2f (target at least 0.80)\n", w / n
  printf "ratio wasm --no-liftoff / native: %.2f\n", o / n
}'
