#!/usr/bin/env bash
# The console's goods page and goods query on a large shop (goods_bench): "所有商品", a category
# and "低库存" read and first painted, the exact and the partial query, each against bare SQLCipher
# stepping the same statement.
#   bench/goods.sh [BUILD_DIR] [SHOP_DIR]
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
# Shops generated before categories were listed get theirs, so that the tree has its nodes.
"$shopdb" --home "$work/shop" sql "insert into g_class(class_name,c_type) select distinct g.class_name,
    case g.g_type when 2 then 1 else 0 end from goods g where ifnull(g.class_name,'')<>'' and not exists(select 1
    from g_class k where k.class_name=g.class_name and k.c_type=case g.g_type when 2 then 1 else 0 end)" >/dev/null
echo "shop: $("$shopdb" --home "$work/shop" sql "select count(*) from goods") goods," \
     "$(du -h "$work/shop/dat.db" | cut -f1) dat.db"
QT_QPA_PLATFORM=offscreen "$build/bench/goods_bench" --home "$work/shop" --runs "${RUNS:-5}"
