#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the perft benchmark and, when stockfish is installed, Stockfish's own
# "go perft N" on the same positions and depths, one after the other in this
# run, and prints the ratio of the two total times (below 1.0: Tarvolin is faster).
#
#   bench/perft-vs-stockfish.sh [build-dir]
set -euo pipefail
build=${1:-build}
bench="$build/bench/bench-perft"
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target bench-perft)" >&2; exit 2; }

start=$(date +%s.%N)
"$bench"
ours=$(echo "$(date +%s.%N) - $start" | bc)
printf 'tarvolin wall time (whole run): %.3f s\n' "$ours"

sf=$(command -v stockfish || ls /usr/games/stockfish 2>/dev/null || true)
if [ -z "$sf" ]; then
  echo "stockfish not installed (apt-get install stockfish): no side-by-side figure"
  exit 0
fi
# The same positions and depths as the benchmark, read from it; a FEN
# without the move counters gets "0 1".
input=""
while IFS='|' read -r fen depth; do
  read -ra fields <<< "$fen"
  [ "${#fields[@]}" -eq 4 ] && fen+=" 0 1"
  input+="position fen $fen"$'\n'"go perft $depth"$'\n'
done < <("$bench" --positions)
# One Stockfish process for all six, so its start-up is paid once; the
# figure still includes that start-up (network loading), measured separately below.
start=$(date +%s.%N)
printf '%sisready\n' "$input" | "$sf" | grep -E '^Nodes searched' | sed 's/^/stockfish /'
theirs=$(echo "$(date +%s.%N) - $start" | bc)
start=$(date +%s.%N)
printf 'isready\n' | "$sf" >/dev/null
startup=$(echo "$(date +%s.%N) - $start" | bc)
theirs_net=$(echo "$theirs - $startup" | bc)
printf 'stockfish wall time: %.3f s (%.3f s without its %.3f s start-up)\n' "$theirs" "$theirs_net" "$startup"
printf 'ratio tarvolin / stockfish: %.2f (against stockfish without start-up: %.2f)\n' \
  "$(echo "$ours / $theirs" | bc -l)" "$(echo "$ours / $theirs_net" | bc -l)"
