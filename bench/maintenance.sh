#!/usr/bin/env bash
# The settings page's backup, restore and "数据初始化" on a large shop (200,000 goods, a
# million orders) against bare SQLCipher calls. Pass a shop folder made before (shopdb init, then
# shopdb gen); it is only read: every run works on a copy in a temporary folder.
#   bench/maintenance.sh BUILD_DIR SHOP_DIR [--runs N]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
shop="${2:?shop folder}"
shift 2
"$build/bench/maintenance_bench" --shop "$shop" --work "${TMPDIR:-/tmp}" "$@"
