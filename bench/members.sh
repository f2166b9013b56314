#!/usr/bin/env bash
# The console's member records on a large shop (members_bench): the member page's read away from
# the window, search, purchase history, recharge, 10,000 batch cards and the CSV import of every
# member, each against bare SQLCipher calls.
#   bench/members.sh [BUILD_DIR] [SHOP_DIR]
# SHOP_DIR is a generated shop to use (copied, never changed; topped up to 100,000 members);
# without it one is made with 200,000 goods, 100,000 members and 1,000,000 orders (several
# minutes). A shop of 1,000 members and an empty one are made beside it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
source_shop="${2:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shopdb="$build/src/shopdb"
mkdir -p "$work/shop"
if [ -n "$source_shop" ]; then
    [ ! -s "$source_shop/dat.db-wal" ] || { echo "$source_shop is in use" >&2; exit 1; }
    cp "$source_shop/dat.db" "$work/shop/dat.db"
    members=$("$shopdb" --home "$work/shop" sql "select count(*) from member")
    if [ "$members" -lt 100000 ]; then
        "$shopdb" --home "$work/shop" gen --goods 0 --members $((100000 - members)) --orders 0 --seed 7 >/dev/null
    fi
else
    "$shopdb" --home "$work/shop" init >/dev/null
    "$shopdb" --home "$work/shop" gen --goods 200000 --members 100000 --orders 1000000 --seed 1 >/dev/null
fi
"$shopdb" --home "$work/small" init >/dev/null
"$shopdb" --home "$work/small" gen --goods 100 --members 1000 --orders 1000 --seed 3 >/dev/null
"$shopdb" --home "$work/empty" init >/dev/null
echo "shop: $("$shopdb" --home "$work/shop" sql "select count(*) from member") members," \
     "$("$shopdb" --home "$work/shop" sql "select count(*) from orderlist") orders," \
     "$(du -h "$work/shop/dat.db" | cut -f1) dat.db"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$build/bench/members_bench" --home "$work/shop" --small "$work/small" --empty "$work/empty" --runs 5
