#!/usr/bin/env bash
# The SMS send and the member and stock upload against their loopback fakes (smssend_bench,
# tableupload_bench). The upload runs on a copy of a generated shop with 100,000 members and
# 200,000 goods; pass a shop folder made before to reuse it (it is copied, never changed).
#   bench/smsupload.sh [BUILD_DIR] [SHOP_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
source_shop="${2:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shopdb="$build/src/shopdb"
mkdir -p "$work/shop" "$work/sms"
if [ -n "$source_shop" ]; then
    [ ! -s "$source_shop/dat.db-wal" ] || { echo "$source_shop is in use" >&2; exit 1; }
    cp "$source_shop/dat.db" "$work/shop/dat.db"
else
    "$shopdb" --home "$work/shop" init >/dev/null
    "$shopdb" --home "$work/shop" gen --goods 200000 --members 100000 --orders 1000000 --seed 1 >/dev/null
fi
echo "shop: $("$shopdb" --home "$work/shop" sql "select count(*) from member") members," \
     "$("$shopdb" --home "$work/shop" sql "select count(*) from goods") goods"
"$build/bench/smssend_bench" --home "$work/sms" --runs 5
"$build/bench/tableupload_bench" --home "$work/shop" --runs 3
