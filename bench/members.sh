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
source "$root/bench/largeshop.sh"
build="${1:-$root/build}"
source_shop="${2:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shopdb="$build/src/shopdb"
large_shop "$shopdb" "$work/shop" "$source_shop"
at_least_members "$shopdb" "$work/shop" 100000
"$shopdb" --home "$work/small" init >/dev/null
"$shopdb" --home "$work/small" gen --goods 100 --members 1000 --orders 1000 --seed 3 >/dev/null
"$shopdb" --home "$work/empty" init >/dev/null
echo "shop: $("$shopdb" --home "$work/shop" sql "select count(*) from member") members," \
     "$("$shopdb" --home "$work/shop" sql "select count(*) from orderlist") orders," \
     "$(du -h "$work/shop/dat.db" | cut -f1) dat.db"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$build/bench/members_bench" --home "$work/shop" --small "$work/small" --empty "$work/empty" --runs 5
