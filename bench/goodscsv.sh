#!/usr/bin/env bash
# Importing 200,000 items from a CSV file into a new shop (goodscsv_bench) against the same rows
# written by one prepared bare insert in one transaction.
#   bench/goodscsv.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/a" "$work/b"
"$build/src/shopdb" --home "$work/a" init >/dev/null
"$build/src/shopdb" --home "$work/b" init >/dev/null
"$build/bench/goodscsv_bench" --home "$work/a" --bare "$work/b" --items 200000
