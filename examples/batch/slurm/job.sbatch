#!/bin/sh
#SBATCH --job-name=velmora-batch
#SBATCH --cpus-per-task=1
#SBATCH --output=velmora-batch-%A_%a.log
# One task of a Slurm job array: the data sets whose index % SHARDS is this task's id.
# submit.sh starts it as sbatch --array=0-(SHARDS-1) with INPUT, SHARDS, PARTS and
# BATCH_OPTIONS in the environment. A requeued task goes on where it stopped (--resume).
set -eu
: "${INPUT:?}" "${SHARDS:?}" "${PARTS:?}" "${SLURM_ARRAY_TASK_ID:?}"
cli=${VELMORA_CLI:-velmora-cli}
# shellcheck disable=SC2086
VELMORA_THREADS=${SLURM_CPUS_PER_TASK:-1} "$cli" batch "$INPUT" $BATCH_OPTIONS \
    --shard "$SLURM_ARRAY_TASK_ID/$SHARDS" --resume "$PARTS/part-$SLURM_ARRAY_TASK_ID.jsonl"
