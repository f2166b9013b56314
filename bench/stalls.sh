#!/usr/bin/env bash
# The console window's longest pause while each page is opened, searched, sorted, switched,
# imported into, exported from and a month report previewed, on a large shop (stalls_bench).
#   bench/stalls.sh [BUILD_DIR] [SHOP_DIR]
# SHOP_DIR is a generated shop to use (copied, never changed); without it one is made with
# 200,000 goods, 100,000 members and 1,000,000 orders (several minutes).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/largeshop.sh"
build="${1:-$root/build}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shopdb="$build/src/shopdb"
large_shop "$shopdb" "$work/shop" "${2:-}"
# 10,000 new members to import.
{
    echo "card_id,name,tel"
    for i in $(seq 1 10000); do echo "STALL$i,导入$i,139$(printf '%08d' "$i")"; done
} > "$work/import.csv"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$build/bench/stalls_bench" --home "$work/shop" --csv "$work/import.csv"
