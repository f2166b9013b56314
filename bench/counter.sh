#!/usr/bin/env bash
# The till's counter duties on a large shop: loading a 50-line receipt with its returns, the
# cash box refresh, holding and recalling a 50-line sale with 200 held; each against the same
# statements or file operations done by hand. Works on a copy of SHOP (a shop folder made with
# `shopdb gen`, e.g. a million orders); without SHOP one is generated (takes a few minutes).
#   bench/counter.sh [BUILD_DIR] [SHOP] [benchmark options]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
shift || true
source_shop="${1:-}"
shift || true
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "$source_shop" ]; then
    mkdir -p "$work/shop"
    cp "$source_shop/dat.db" "$work/shop/"
    cp "$source_shop/hlist.xml" "$work/shop/" 2>/dev/null || true
else
    "$build/src/shopdb" --home "$work/shop" init >/dev/null
    "$build/src/shopdb" --home "$work/shop" gen --goods 200000 --members 50000 --orders 1000000 --seed 1 >/dev/null
fi
echo "shop: $(du -h "$work/shop/dat.db" | cut -f1) dat.db, $("$build/src/shopdb" --home "$work/shop" sql "select count(*) from orderlist") orders"
"$build/bench/counter_bench" --home "$work/shop" "$@"
