#!/usr/bin/env bash
# The cloud backup of a generated shop of about 200 MB to the fake object store (the fake_cloud
# program): our upload's throughput against a plain signed libcurl PUT of the same file, its
# memory, and the whole backup. Generating the shop takes some minutes; pass a shop folder made
# before (shopdb init, then shopdb gen) to reuse it. The shop gets a shop id when it has none.
#   bench/cloudbackup.sh [BUILD_DIR] [SHOP_DIR] [--rounds N]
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
    "$build/src/shopdb" --home "$shop" gen --goods 100000 --members 20000 --orders 400000 --seed 1 >/dev/null 2>&1
    echo "generated in $(( $(date +%s) - start )) s: $(du -h "$shop/dat.db" | cut -f1) dat.db"
fi
"$build/src/shopdb" --home "$shop" sql "update shop_info set shopid='B01' where shopid is null or shopid=''" >/dev/null
"$build/bench/cloudbackup_bench" --home "$shop" --fake "$build/tests/fakes/fake_cloud" "$@"
