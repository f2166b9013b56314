#!/usr/bin/env bash
# The business analyses and the shop check-up of "增值服务" on a large shop (analysis_bench): each
# analysis at its widest and the check-up without pauses, from the press to the figures shown,
# against the same statements stepped with bare SQLCipher.
#   bench/analysis.sh [BUILD_DIR] [SHOP_DIR]
# SHOP_DIR is a generated shop to use (it is copied, never changed); without it one is made with
# 200,000 goods, 100,000 members and 1,000,000 orders (several minutes).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/largeshop.sh"
build="${1:-$root/build}"
source_shop="${2:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shopdb="$build/src/shopdb"
large_shop "$shopdb" "$work/shop" "$source_shop"
echo "shop: $("$shopdb" --home "$work/shop" sql "select count(*) from goods") goods," \
     "$("$shopdb" --home "$work/shop" sql "select count(*) from member") members," \
     "$("$shopdb" --home "$work/shop" sql "select count(*) from orderlist") orders," \
     "$(du -h "$work/shop/dat.db" | cut -f1) dat.db"
QT_QPA_PLATFORM=offscreen "$build/bench/analysis_bench" --home "$work/shop" --runs 3
