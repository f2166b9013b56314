#!/usr/bin/env bash
# The statistics pages, printed reports and labels on a large shop (stats_bench.cpp says what
# each figure is compared with). Generates 200,000 items, 100,000 members and 1,000,000 orders, or
# uses a COPY of the shop folder given (opening it may bring its layout up to date).
#   bench/stats.sh [BUILD_DIR] [SHOP_DIR] [--runs N]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
shift || true
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $# -gt 0 ] && [ -d "$1" ]; then
    cp -r "$1" "$work/shop"
    shift
else
    "$build/src/shopdb" --home "$work/shop" init >/dev/null
    "$build/src/shopdb" --home "$work/shop" gen --goods 200000 --members 100000 --orders 1000000 --seed 1 >/dev/null 2>&1
fi
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$build/bench/stats_bench" --home "$work/shop" "$@"
