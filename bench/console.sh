#!/usr/bin/env bash
# The owner's console on a large shop and at start-up:
#   - start to the login window (cold: page cache dropped when allowed; warm: the median of five
#     starts) against the smallest Qt window program, under a virtual X display;
#   - the member grid over 100,000 members (grid_bench): read and first paint against bare
#     SQLCipher, the sort by name against std::sort, memory idle and with the grid open.
#   bench/console.sh [BUILD_DIR] [SHOP_DIR]
# SHOP_DIR is a generated shop to use (it is copied, never changed); without it one is made with
# 200,000 goods, 100,000 members and 1,000,000 orders (several minutes).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/largeshop.sh"
build="${1:-$root/build}"
source_shop="${2:-}"
work=$(mktemp -d)
# A display number no other program uses: the server picks it and writes it out.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" &
xvfb=$!
until [ -s "$work/display" ]; do sleep 0.05; done
export DISPLAY=:$(head -n1 "$work/display") XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
until xdotool getdisplaygeometry >/dev/null 2>&1; do sleep 0.1; done

shopdb="$build/src/shopdb"
large_shop "$shopdb" "$work/shop" "$source_shop"
at_least_members "$shopdb" "$work/shop" 100000
echo "shop: $("$shopdb" --home "$work/shop" sql "select count(*) from member") members," \
     "$("$shopdb" --home "$work/shop" sql "select count(*) from goods") goods," \
     "$("$shopdb" --home "$work/shop" sql "select count(*) from orderlist") orders," \
     "$(du -h "$work/shop/dat.db" | cut -f1) dat.db"

# Start to login window, on a small shop as the till's start-up benchmark does.
"$shopdb" --home "$work/small" init --demo >/dev/null
time_to_window() {
    local t0 t1
    t0=$(date +%s%N)
    $1 >/dev/null 2>"$work/program.log" &
    started=$!
    until xdotool search --onlyvisible --name "$2" >/dev/null 2>&1; do
        if ! kill -0 "$started" 2>/dev/null; then
        echo "$1 ended before its window appeared:" >&2
        cat "$work/program.log" >&2
        kill -0 "$xvfb" 2>/dev/null || echo "(the virtual display $DISPLAY had ended)" >&2
        exit 1
    fi
        sleep 0.005
    done
    t1=$(date +%s%N)
    ms=$(((t1 - t0) / 1000000))
}
stop() { kill "$started"; wait "$started" 2>/dev/null || true; }
drop_caches() { sync; if echo 3 >/proc/sys/vm/drop_caches 2>/dev/null; then cold=yes; else cold=no; fi; }
median() { tr ' ' '\n' | sort -n | awk 'NF {a[++n]=$1} END {print a[int((n+1)/2)]}'; }
console="$build/src/ledgerwick --home $work/small"
mini="$build/bench/minimal_window"
drop_caches
time_to_window "$console" "管理系统后台登录"; console_cold=$ms; stop
drop_caches
time_to_window "$mini" "minimal"; mini_cold=$ms; stop
runs_console=""; runs_mini=""
for i in 1 2 3 4 5; do
    time_to_window "$console" "管理系统后台登录"; runs_console="$runs_console $ms"; stop
    time_to_window "$mini" "minimal"; runs_mini="$runs_mini $ms"; stop
done
console_warm=$(echo "$runs_console" | median)
mini_warm=$(echo "$runs_mini" | median)
echo "page cache dropped for cold starts: $cold"
echo "start to login window: cold ${console_cold} ms, warm ${console_warm} ms" \
     "(minimal window: cold ${mini_cold} ms, warm ${mini_warm} ms)"
echo "ratio warm: $(echo "scale=2; $console_warm / $mini_warm" | bc)  cold: $(echo "scale=2; $console_cold / $mini_cold" | bc)"

QT_QPA_PLATFORM=offscreen "$build/bench/grid_bench" --home "$work/shop"
