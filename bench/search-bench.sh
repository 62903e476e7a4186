#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Search benchmark: runs `tarvolin bench` several times and prints the median
# nodes per second and the node signature (which must be the same on every
# run). When Stockfish is installed, its own single-threaded `bench` runs in
# turn with ours, and both medians are printed side by side.
#
#   bench/search-bench.sh [build-dir] [runs] [depth] [classic|modern]
#
# Defaults: build-dir "build", 5 runs, the engine's default bench depth (give
# "" for it), the Classic search; "modern" runs `tarvolin bench modern`.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
depth=${3:-}
mode=${4:-classic}
case $mode in
  classic) mode_word="" ;;
  modern) mode_word=modern ;;
  *) echo "mode must be classic or modern, not $mode" >&2; exit 1 ;;
esac
engine="$build/tarvolin"
[ -x "$engine" ] || { echo "no engine at $engine (build it first)" >&2; exit 1; }

stockfish=$(command -v stockfish || true)
[ -z "$stockfish" ] && [ -x /usr/games/stockfish ] && stockfish=/usr/games/stockfish

median() { sort -n | awk '{v[NR] = $1} END {if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }

ours=()
theirs=()
signature=""
for ((i = 1; i <= runs; i++)); do
  last=$("$engine" bench $mode_word $depth | tail -n 1)
  nodes=${last%% nodes*}
  nps=$(echo "$last" | awk '{print $3}')
  if [ -n "$signature" ] && [ "$nodes" != "$signature" ]; then
    echo "signature changed between runs: $signature then $nodes" >&2
    exit 1
  fi
  signature=$nodes
  ours+=("$nps")
  if [ -n "$stockfish" ]; then
    # Stockfish's default bench: 16 MB hash, one thread, depth 13.
    sf=$("$stockfish" bench 16 1 13 default depth 2>&1 | awk -F: '/Nodes\/second/ {gsub(/ /, "", $2); print $2}')
    theirs+=("$sf")
  fi
  echo "run $i: tarvolin $nps nps${stockfish:+, stockfish ${theirs[-1]} nps}"
done

echo "signature ($mode): $signature nodes"
echo "tarvolin median: $(printf '%s\n' "${ours[@]}" | median) nps over $runs runs"
if [ -n "$stockfish" ]; then
  echo "stockfish median: $(printf '%s\n' "${theirs[@]}" | median) nps ($("$stockfish" quit <<< "" 2>/dev/null | head -n 1 || true))"
else
  echo "stockfish: not installed (apt-get install stockfish to compare)"
fi
