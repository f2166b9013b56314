#!/usr/bin/env bash
# The copy after a sale on a large shop (200,000 items, 50,000 members, 1,000,000 orders, about
# 500 MB): Page Down to the next scan on the real till window with the copy of "最新备份.nBAK"
# drawn and without it, the copy's own time, and the old one-step copy. Generating the shop takes
# some minutes; pass a shop folder made before (shopdb init, then shopdb gen) to reuse it.
#   bench/backupcopy.sh [BUILD_DIR] [SHOP_DIR] [--rounds N] [--start-delay MS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
shop="${2:-}"
shift $(( $# < 2 ? $# : 2 )) || true
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ -z "$shop" ]; then
    shop="$work/shop"
    "$build/src/shopdb" --home "$shop" init >/dev/null
    start=$(date +%s)
    "$build/src/shopdb" --home "$shop" gen --goods 200000 --members 50000 --orders 1000000 --seed 1 >/dev/null 2>&1
    echo "generated in $(( $(date +%s) - start )) s: $(du -h "$shop/dat.db" | cut -f1) dat.db"
fi
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$build/bench/backupcopy_bench" --home "$shop" "$@"
