#!/usr/bin/env bash
# The SMS send and the member and stock upload against their loopback fakes (smssend_bench,
# tableupload_bench). The upload runs on a copy of a generated shop with 100,000 members and
# 200,000 goods; pass a shop folder made before to reuse it (it is copied, never changed).
#   bench/smsupload.sh [BUILD_DIR] [SHOP_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/largeshop.sh"
build="${1:-$root/build}"
source_shop="${2:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shopdb="$build/src/shopdb"
mkdir -p "$work/sms"
large_shop "$shopdb" "$work/shop" "$source_shop"
echo "shop: $("$shopdb" --home "$work/shop" sql "select count(*) from member") members," \
     "$("$shopdb" --home "$work/shop" sql "select count(*) from goods") goods"
"$build/bench/smssend_bench" --home "$work/sms" --runs 5
"$build/bench/tableupload_bench" --home "$work/shop" --runs 3
