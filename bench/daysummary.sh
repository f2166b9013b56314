#!/usr/bin/env bash
# The daily summary on a large shop: generates 200,000 items, 100,000 members and 1,000,000
# orders (or uses the shop folder given), then times "查询" in the real summary window for the
# day with the most orders against the same statements with bare SQLite calls, the statements
# written with date(order_date), and the birthday statement. Prints the medians and ratios.
#   bench/daysummary.sh [BUILD_DIR] [SHOP_DIR] [benchmark options]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
shift || true
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $# -gt 0 ] && [ -d "$1" ]; then
    shop="$1"
    shift
else
    shop="$work/shop"
    "$build/src/shopdb" --home "$shop" init >/dev/null
    start=$(date +%s)
    "$build/src/shopdb" --home "$shop" gen --goods 200000 --members 100000 --orders 1000000 --seed 1 >/dev/null 2>&1
    echo "generated in $(( $(date +%s) - start )) s: $(du -h "$shop/dat.db" | cut -f1) dat.db"
fi
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$build/bench/daysummary_bench" --home "$shop" "$@"
