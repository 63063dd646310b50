#!/bin/bash
# After every task of the array: the shards as the one file a single run over the list writes.
#SBATCH --job-name=quarnel-merge
set -eu
: "${QUARNEL_CLI:=quarnel-cli}" "${LIST:?the list file}" "${OUT:?the folder of the shard files}"
exec "$QUARNEL_CLI" --merge --rendered --format jsonl --input "$LIST" --output "$OUT/all.jsonl" \
    "$OUT"/shard-*.jsonl
