# Sourced by the benchmark scripts.

# large_shop SHOPDB DEST [SOURCE]: the shop folder DEST holds a large shop — a copy of the shop
# folder SOURCE when one is given (only read; refused while a program has it open, since then its
# dat.db alone is not the whole shop), else one generated with 200,000 goods, 100,000 members and
# 1,000,000 orders (several minutes).
large_shop() {
    local shopdb=$1 dest=$2 source=${3:-}
    mkdir -p "$dest"
    if [ -n "$source" ]; then
        [ ! -s "$source/dat.db-wal" ] || { echo "$source is in use" >&2; return 1; }
        cp "$source/dat.db" "$dest/dat.db"
    else
        "$shopdb" --home "$dest" init >/dev/null
        "$shopdb" --home "$dest" gen --goods 200000 --members 100000 --orders 1000000 --seed 1 >/dev/null
    fi
}

# at_least_members SHOPDB DEST N: members added to the shop in DEST until it has N.
at_least_members() {
    local shopdb=$1 dest=$2 want=$3 members
    members=$("$shopdb" --home "$dest" sql "select count(*) from member")
    if [ "$members" -lt "$want" ]; then
        "$shopdb" --home "$dest" gen --goods 0 --members $((want - members)) --orders 0 --seed 7 >/dev/null
    fi
}
