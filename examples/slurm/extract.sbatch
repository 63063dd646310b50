#!/bin/bash
# One task of a job array: shard $SLURM_ARRAY_TASK_ID of $SLURM_ARRAY_TASK_COUNT of the list. A task that
# is requeued, preempted or restarted goes on where it stopped (--resume); one whose file is complete
# exits at once. Submit it with submit.sh, which also queues the merge.
#SBATCH --job-name=quarnel-extract
#SBATCH --requeue
#SBATCH --open-mode=append
set -eu
: "${QUARNEL_CLI:=quarnel-cli}" "${LIST:?the list file}" "${OUT:?the folder of the shard files}"
exec "$QUARNEL_CLI" --quiet --rendered --format jsonl --input "$LIST" \
    --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" \
    --output "$OUT/shard-$SLURM_ARRAY_TASK_ID.jsonl" --resume
