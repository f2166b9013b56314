#!/usr/bin/env bash
# The goods query window on a large shop: generates 200,000 items, 100,000 members and 1,000,000
# orders (or takes the shop folder in SHOP_HOME), then times a partial search that finds about
# 140,000 of the items, from Enter in the query field to the first screen of rows painted in the
# real window (offscreen), against the raw statement's first 50 rows with bare SQLite calls.
#   bench/goodsquery.sh [BUILD_DIR] [benchmark options]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
shift || true
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

home="${SHOP_HOME:-}"
if [ -z "$home" ]; then
    home="$work/shop"
    "$build/src/shopdb" --home "$home" init >/dev/null
    start=$(date +%s)
    "$build/src/shopdb" --home "$home" gen --goods 200000 --members 100000 --orders 1000000 --seed 1 >/dev/null 2>&1
    echo "generated in $(( $(date +%s) - start )) s: $(du -h "$home/dat.db" | cut -f1) dat.db"
fi
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$build/bench/goodsquery_bench" --home "$home" "$@"
